/*
 * Finds the help page number for a window by searching a list of "name=number" lines. Two fixed
 * lists are supplied, and the search works on whichever one the caller passes, so trying one
 * before the other is up to the caller. Every failed search ends in the same default number.
 */
#include "core/base/HelpContexts.h"

namespace kh {

const QStringList& embeddedHelpContexts()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QStringList table{
        "FRM_MENUE=10000", "frm_kunden=10007", "frm_liefer=10008", "frm_Artpreise=10009",
        "frm_Hauptartikel=10006", "frm_Pfandstapel=10085", "frm_Para=10014", "frm_EKBeleg=3000",
        "frm_VKBeleg=4000", "frm_DSD=10115", "Frm_Standarddruck=1011", "Frm_AdressGr=10012",
        "Frm_Artikel=10000", "Frm_Artikelpreise=10009", "Frm_Belegdruck=1012", "Frm_Konto=10000",
        "Frm_Beleglisten=10037", "Frm_Bestandg=10036", "Frm_KundenUmsatz=10038",
        "Frm_UmsatzLieferanten=10039", "Frm_Pfandart=10010", "Frm_Lieferadressen=10007",
        "Frm_Positionsverwaltung=10064", "Frm_Sammelrechnung=10045", "Frm_Waehrung=10011",
        "Frm_Zahlungen=10046", "Frm_Warengruppen=10013", "Frm_TgStatistik=10031", "Frm_Basisdaten=10015",
        "Frm_Tourenliste=10040", "Frm_ArtAdr=10018", "Frm_AdrArt=10017", "Frm_AUAbrechnung=5000",
        "Frm_AUProvision=10034", "Frm_SammelREEK=10049", "Frm_Bestanddatum=10000", "Frm_LagerStapel=10027",
        "Frm_HWUM=10011", "Frm_System=10000", "frm_Backup=10071", "Frm_SQL=10079",
        "Frm_KontoauszugPfand=10086", "Frm_Verfuegbarkeit=10061", "Frm_Steuer=10016", "Frm_ZTDruck=10051",
        "Frm_AdrArtinfo=10000", "Frm_Drucken=10000", "Frm_ExtProg=10000", "Frm_Toolbar=10120",
        "frm_Mandanten=10003", "frm_BelegZAInfo=10088", "frm_BelegZ=10088", "Frm_Mahnung=10047",
        "frm_Stammdruck=10041", "Frm_Monat=10032", "Frm_Fehlerjournal=1005", "Frm_Partie=10000",
        "Frm_OPListen=10043", "Frm_Preislisten=10042", "frm_MailSMTP=10000", "Frm_IndAusw=10000",
        "Frm_Inventur=10000", "Frm_QSManagement=10065", "Frm_PartieSuche=10000", "Frm_Archiv=10000",
        "Frm_Mail=10000", "Frm_ZTraeger=10051", "Frm_uebernahme=10112", "Frm_UStatistik=10030",
        "Frm_Benutzer=10004", "Frm_Stammdaten=10000", "Frm_OPForm=10000", "Frm_erloese=10000",
        "Frm_Termin=10119", "Frm_Mailneu=10000", "Frm_AAPreise=10000", "Frm_NotizNeu=10000",
        "Frm_Fibu=10084",
    };
    return table;
}

const QStringList& windowHelpContexts()
{
    // Names must match in full apart from case, so the "T" in front matters: "TFrm_Mahnung" is
    // found here, while the other table knows only "Frm_Mahnung". Where both tables have a name
    // the numbers can differ: "Frm_Artikel" gives 10028 here and 10000 there.
    static const QStringList table{
        "Frm_Artikel=10028",       "TFrm_Zahlungen=10046",   "TFrm_Mahnung=10047",   "Frm_Lieferadressen=10019",
        "Frm_HWUM=10020",          "Frm_AUBeleg=10201",      "Frm_AAPreise=10202",   "Frm_AdrArtinfo=10203",
        "Frm_AdrArtSuche=10204",   "Frm_ArtikelSuche=10205", "Frm_Hauptsuche=10206", "Frm_Belegsuche=10207",
        "Frm_Pfandsuche=10208",    "Frm_NEUHauptartikel=10209", "Frm_NotizNeu=10210", "Frm_OPForm=10211",
        "Frm_Partie=10212",        "Frm_PartieSuche=10213",  "Frm_Daten=10214",      "Frm_Kalkulation=10215",
        "Frm_BelegPosInfo=10216",  "Frm_Beleginfo=10217",    "Frm_Auftraginfo=10218", "Frm_Rabatte=10219",
        "Frm_ZahlKasse=10220",     "TFrm_ZahlMaske=10221",   "TFrm_Datum=10222",     "TFrm_Drucken=10223",
        "TFrm_Standarddruck=1011", "TFrm_Viewer=10224",      "frm_MEKalk=10225",     "Tfrm_BelegZAInfo=10226",
        "Frm_Aktiv=10227",         "frm_Pickliste=10228",    "Frm_Konto=10229",      "Frm_Inventur=10230",
        "Frm_System=10241",        "Frm_ExtProg=10242",      "Frm_Info=10243",       "frm_Webinfo=10244",
        "Frm_Reorg=10245",         "Frm_Datencheck=10246",   "Frm_Auslagerung=10247", "Frm_IndAusw=10248",
        "Frm_Bestanddatum=10249",
        "Frm_erloese=10255",
        "Frm_Stammdaten=10270",    "Frm_HASockel=10271",
        "Frm_Archiv=10280",
    };
    return table;
}

// The first line with a matching name decides, even when its number is unusable; later lines with
// the same name are not looked at. The result 1000 does not tell a missing entry from an unusable
// one, so a caller that wants to try a second table has to compare with DefaultHelpContext.
int helpContextFor(const QStringList& table, const QString& formName)
{
    if (formName.isEmpty())
        return DefaultHelpContext;
    for (const QString& line : table) {
        const qsizetype eq = line.indexOf(u'=');
        // Position -1 means there is no "=", and 0 means there is no name in front of it; both
        // kinds of line are skipped.
        if (eq <= 0 || line.left(eq).trimmed().compare(formName, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int context = line.mid(eq + 1).trimmed().toInt(&ok);
        // "Frm_X=0", "Frm_X=" and "Frm_X=abc" all give 1000.
        return ok && context != 0 ? context : DefaultHelpContext;
    }
    return DefaultHelpContext;
}

} // namespace kh
