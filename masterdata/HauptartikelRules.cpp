/*
 * Carries out the steps of main-article maintenance on the data module's main-article dataset. The
 * steps share its current record: number entry moves to another record or starts a new one, the
 * deposit rule fills a column from the record's number, and duplicating, the product-group
 * defaults and the price calculation store their results. A record started by number entry stays
 * unposted until a later step saves it. The deposit rule reads the number from the record, so the
 * number must be set before it runs.
 */
#include "masterdata/HauptartikelRules.h"

#include "masterdata/ArtikelpreisLauf.h"

#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"

#include <algorithm>

namespace kh {

using kh::db::DataSet;

namespace {

const QString kNummer = QStringLiteral("HA_ARTIKELNUMMER");

// An empty string stands for "no current record", so the callers need no check of their own.
QString aktuelleNummer(DataSet& ha)
{
    return ha.Active() && !ha.IsEmpty() ? ha.FieldByName(kNummer).asString() : QString();
}

} // namespace

// Places 2 to 3 of "12345" become mid(1, 2) = "23" and so 23. A letter in the part, or a number
// that ends before von, gives 0 just as invalid places do.
int pfandAusNummer(const QString& nummer, int von, int bis)
{
    if (von < 1 || bis < von)
        return 0;
    bool ok = false;
    const int wert = nummer.mid(von - 1, bis - von + 1).trimmed().toInt(&ok);
    return ok ? wert : 0;
}

QString selektNormalisieren(const QString& text)
{
    QString out;
    // The limit counts the characters kept, not those typed: "ab-12 c" becomes "AB12C".
    for (const QChar c : text)
        if (c.isLetterOrNumber() && out.size() < 10)
            out += c.toUpper();
    return out;
}

void pfandartAusNummer(TDMSTAMM& stamm)
{
    const ParameterValues& p = stamm.umgebung().parameter();
    if (!optionOn(p.stOptionen, 3))
        return;
    DataSet& ha = stamm.TB_Hauptartikel;
    if (!ha.isEditing())
        ha.Edit();
    ha.FieldByName(QStringLiteral("HA_PFANDNR"))
        .setValue(pfandAusNummer(ha.FieldByName(kNummer).asString(), p.pfandStelleVon, p.pfandStelleBis));
}

QString nummerEingeben(TDMSTAMM& stamm, const QString& eingabe)
{
    DataSet& ha = stamm.TB_Hauptartikel;
    const QString aktuell = aktuelleNummer(ha);
    if (eingabe.isEmpty() || eingabe == aktuell)
        return aktuell;
    ha.CheckBrowseMode();
    // The answer is the number as the record holds it, so a match in other letter case replaces
    // the typed spelling.
    if (ha.Locate(kNummer, eingabe, kh::db::LocateOption::CaseInsensitive))
        return aktuelleNummer(ha);
    if (!askYesNo(QStringLiteral("Neuen Hauptartikel anlegen?")))
        return aktuell;
    ha.Append();
    ha.FieldByName(kNummer).setValue(eingabe);
    pfandartAusNummer(stamm);
    return ha.FieldByName(kNummer).asString();
}

bool hauptartikelDuplizieren(TDMSTAMM& stamm, const QString& neueNummer)
{
    DataSet& ha = stamm.TB_Hauptartikel;
    if (neueNummer.isEmpty())
        return false;
    ha.CheckBrowseMode();
    // The values are taken before Append, which makes the new, empty record the current one.
    const QVariantList werte = TDMSTAMM::DatensatzSpeichern(ha);
    // A number that differs only in letter case is the same article to the
    // number entry: a copy under it could never be found again.
    const QVariant vorhanden = ha.connection()->selectValue(
        QStringLiteral("SELECT HA_ARTIKELNUMMER FROM HAUPTARTIKEL WHERE UPPER(HA_ARTIKELNUMMER) = UPPER(?)"),
        {neueNummer});
    if (!vorhanden.isNull()) {
        // vorhanden holds the stored spelling, so this Locate finds the article without ignoring
        // case.
        ha.Locate(kNummer, vorhanden);
        showInformation(QStringLiteral("Artikelnummer schon vorhanden !"));
        return false;
    }
    ha.Append();
    try {
        TDMSTAMM::DatensatzLaden(ha, werte);
        // This must follow DatensatzLaden, because the loaded values include the old number.
        ha.FieldByName(kNummer).setValue(neueNummer);
        ha.Post();
    } catch (...) {
        // A failed copy must not leave the dataset in insert state; the error itself still goes to
        // the caller.
        if (ha.isEditing())
            ha.Cancel();
        throw;
    }
    ha.Refresh();
    ha.Locate(kNummer, neueNummer);
    return true;
}

bool warengruppeUebernehmen(TDMSTAMM& stamm)
{
    return withTag(QStringLiteral("HA-(22) "), [&] {
        if (!askYesNo(QStringLiteral("Sollen Standardwerte für die Warengruppe übernommen werden ?")))
            return false;
        DataSet& ha = stamm.TB_Hauptartikel;
        DataSet& wg = stamm.Tb_WarenGr;
        if (!wg.Active())
            wg.Open();
        // An article whose group is not in the table stays unchanged.
        if (!wg.Locate(QStringLiteral("WG_NR"), ha.FieldByName(QStringLiteral("HA_WGR")).value()))
            return false;
        if (!ha.isEditing())
            ha.Edit();
        // Each pair names the group's column first and the article's column second.
        static const char* const paare[][2] = {
            {"WG_VERSL", "HA_VERSLAND"},   {"WG_URL", "HA_ULAND"},          {"WG_PFAND", "HA_PFANDNR"},
            {"WG_SSEK", "HA_SS_EK"},       {"WG_SSVK", "HA_SS_VK"},         {"WG_VPMAT", "HA_GPMATERIAL"},
            {"WG_VKKONTO", "HA_SPEZ_ERTRKTO"}, {"WG_EKKONTO", "HA_SPEZ_VERBKONTO"}, {"WG_PROVISION", "HA_PROVISION"},
        };
        for (const auto& p : paare)
            ha.FieldByName(QString::fromLatin1(p[1])).setValue(wg.FieldByName(QString::fromLatin1(p[0])).value());
        // Changes that were already pending on the article are stored along with the defaults.
        ha.Post();
        return true;
    });
}

void aenderungenSpeichern(DataSet& ds)
{
    if (!ds.isEditing())
        return;
    if (askYesNo(QStringLiteral("Änderungen speichern ?")))
        ds.Post();
    else
        ds.Cancel();
}

bool vkPreiseAusEkPreis(TDMSTAMM& stamm)
{
    DataSet& ha = stamm.TB_Hauptartikel;
    // A new record in insert state passes even when the table has no rows yet.
    if (!ha.Active() || (ha.IsEmpty() && !ha.isEditing()))
        return false;
    // One Enter on the button must not silently replace ten prices kept by hand.
    const auto preise = preiseVon(ha);
    const bool gespeichert = std::any_of(preise.begin(), preise.end(), [](Currency p) { return p != Currency(); });
    if (gespeichert && !askYesNo(QString::fromUtf8(VkPreiseUeberschreibenFrage)))
        return false;
    // The calculation below works through the connection by article number, so the record must be
    // stored first.
    if (ha.isEditing())
        ha.Post();
    const QChar art = optionChar(stamm.umgebung().parameter().stOptionen, 14);
    ekPreisInHauptartikel(stamm.umgebung().connection(), ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString(),
                          art.isNull() ? QString() : QString(art),
                          ha.FieldByName(QStringLiteral("HA_EKPREIS")).asCurrency());
    // The prices were changed past the dataset, which would otherwise go on showing the old ones.
    ha.Refresh();
    return true;
}

} // namespace kh
