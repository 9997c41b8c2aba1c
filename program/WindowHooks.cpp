/*
 * Describes six structs of callbacks and settings as hook lists, so that one report can show what
 * is set in each. An entry is required, optional with a text on what happens without it, a plain
 * value, or the nested list of an inner struct. The lists are kept by hand: a member added to a
 * struct appears in its list only once it is entered here as well.
 */
#include "program/WindowHooks.h"

#include "core/ui/TDMGRID.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/TFrm_VKBeleg.h"

#include <QTableView>

namespace kh {

namespace {

// The shared reason for the three price hooks, which may stay unset.
constexpr const char* ProcedureDefault = "the lines' stored procedures answer without it";

} // namespace

// The six searches are required, while the prices and postLine may be missing. Each optional entry
// carries the text that says what does the work in its place, so making a hook optional means
// giving such a reason.
HookList hooksOf(const VKEingabeDienste& d)
{
    // The size comes from sizeof and follows the struct's layout, so there is no number to
    // maintain by hand.
    HookList l(QStringLiteral("VKEingabeDienste"), sizeof(VKEingabeDienste));
    // Each call changes l itself and can be chained; the result of the whole chain is dropped and
    // l is returned.
    l.required("sucheHauptArtikel", d.sucheHauptArtikel)
        .required("sucheLagerArtikel", d.sucheLagerArtikel)
        .required("sucheHaupt1Artikel", d.sucheHaupt1Artikel)
        .required("sucheAdressArtikel", d.sucheAdressArtikel)
        .required("suchePfandkiste", d.suchePfandkiste)
        .required("sucheLiefer", d.sucheLiefer)
        .optional("vkPreis", d.vkPreis, ProcedureDefault)
        .optional("staffelPreis", d.staffelPreis, ProcedureDefault)
        .optional("pfandPreis", d.pfandPreis, ProcedureDefault)
        .optional("postLine", d.postLine, "the window posts through the sales module");
    return l;
}

// Builds on the overload above: eingabe is entered as a nested list, so its hooks are described in
// one place and keep their own required and optional marks. The two directories are entered with
// value and not as required hooks.
HookList hooksOf(const VKBelegUmgebung& u)
{
    HookList l(QStringLiteral("VKBelegUmgebung"), sizeof(VKBelegUmgebung));
    l.required("context", u.context)
        .required("setBelegArt", u.setBelegArt)
        .required("setBELagerKennzeichen", u.setBELagerKennzeichen)
        .required("istSuperuser", u.istSuperuser)
        .required("userRecht", u.userRecht)
        .required("passwort", u.passwort)
        .required("kundeFinden", u.kundeFinden)
        .required("sucheKunde", u.sucheKunde)
        .required("kundenArt", u.kundenArt)
        .required("sucheBeleg", u.sucheBeleg)
        .required("kundenFenster", u.kundenFenster)
        .required("protokoll", u.protokoll)
        .required("neueBelegNummer", u.neueBelegNummer)
        .required("zahlung", u.zahlung)
        .required("uebernahme", u.uebernahme)
        .required("drucken", u.drucken)
        .required("offenePosten", u.offenePosten)
        .required("pfandInfo", u.pfandInfo)
        .required("barZahlung", u.barZahlung)
        .nested("eingabe", hooksOf(u.eingabe))
        .value("archivVerzeichnis", u.archivVerzeichnis)
        .required("lieferAdresseSuchen", u.lieferAdresseSuchen)
        .required("termin", u.termin)
        .required("rabatte", u.rabatte)
        .required("auftragsInfo", u.auftragsInfo)
        .required("belegZusatz", u.belegZusatz)
        .required("partieDialog", u.partieDialog)
        .required("adrArtInfo", u.adrArtInfo)
        .required("dokumentOeffnen", u.dokumentOeffnen)
        .value("benutzerVerzeichnis", u.benutzerVerzeichnis)
        .required("allgemeineOptionAus", u.allgemeineOptionAus)
        .required("textVorlage", u.textVorlage)
        .required("reklamationen", u.reklamationen)
        .required("mengenKalkulator", u.mengenKalkulator)
        .required("posArten", u.posArten);
    return l;
}

// Unlike the sales list, this one has no nested part: its article, lot and deposit searches are
// direct members. The line kinds are a value here (posarten), while the sales list requires
// posArten as a hook, so an entry cannot be copied from one list to the other unchanged.
HookList hooksOf(const EKBelegUmgebung& u)
{
    HookList l(QStringLiteral("EKBelegUmgebung"), sizeof(EKBelegUmgebung));
    l.required("context", u.context)
        .value("benutzerVerzeichnis", u.benutzerVerzeichnis)
        .required("istSuperuser", u.istSuperuser)
        .required("setBELagerKennzeichen", u.setBELagerKennzeichen)
        .required("sucheHauptArtikel", u.sucheHauptArtikel)
        .required("suchePartie", u.suchePartie)
        .required("suchePfandkiste", u.suchePfandkiste)
        .required("sucheLieferant", u.sucheLieferant)
        .required("sucheBeleg", u.sucheBeleg)
        .required("passwort", u.passwort)
        .required("lieferantenFenster", u.lieferantenFenster)
        .required("termin", u.termin)
        .required("textVorlage", u.textVorlage)
        .required("reklamationen", u.reklamationen)
        .required("partieDialog", u.partieDialog)
        .required("adrArtInfo", u.adrArtInfo)
        .required("belegZusatz", u.belegZusatz)
        .required("zahlungsbedingung", u.zahlungsbedingung)
        .required("lagerortVorgabe", u.lagerortVorgabe)
        .required("erntefirmaVorgabe", u.erntefirmaVorgabe)
        .required("allgemeineOptionAus", u.allgemeineOptionAus)
        .value("posarten", u.posarten)
        .required("auftragsInfo", u.auftragsInfo)
        .required("belegDruck", u.belegDruck)
        .required("uebernahme", u.uebernahme);
    return l;
}

// kunden and liefer are entered as values beside the search hooks of the same subjects.
// programmVerzeichnis is a required hook here, although the directories in the two lists above are
// values.
HookList hooksOf(const OrderFormServices& s)
{
    HookList l(QStringLiteral("OrderFormServices"), sizeof(OrderFormServices));
    l.required("context", s.context)
        .value("kunden", s.kunden)
        .value("liefer", s.liefer)
        .required("sucheKunden", s.sucheKunden)
        .required("sucheLiefer", s.sucheLiefer)
        .required("sucheArtikel", s.sucheArtikel)
        .required("suchePfand", s.suchePfand)
        .required("sucheBeleg", s.sucheBeleg)
        .required("rabattDialog", s.rabattDialog)
        .required("drucken", s.drucken)
        .required("aktivieren", s.aktivieren)
        .required("setBelegArt", s.setBelegArt)
        .required("partieSchalter", s.partieSchalter)
        .required("programmVerzeichnis", s.programmVerzeichnis)
        .required("positionsInfo", s.positionsInfo)
        .required("kalkulation", s.kalkulation)
        .required("lieferAdresseSuchen", s.lieferAdresseSuchen)
        .required("textVorlage", s.textVorlage)
        .required("gridLoeschen", s.gridLoeschen);
    return l;
}

// Only iniDatei is a value; the other five entries are required, vkOptionen and titelZusatz among
// them.
HookList hooksOf(const SammelrechnungUmgebung& u)
{
    HookList l(QStringLiteral("SammelrechnungUmgebung"), sizeof(SammelrechnungUmgebung));
    l.value("iniDatei", u.iniDatei)
        .required("vkOptionen", u.vkOptionen)
        .required("werImWarenausgang", u.werImWarenausgang)
        .required("titelZusatz", u.titelZusatz)
        .required("systembericht", u.systembericht)
        .required("sucheKunde", u.sucheKunde);
    return l;
}

// All three steps of the progress display are required; none has a text for going without it.
HookList hooksOf(const GridExportProgress& p)
{
    HookList l(QStringLiteral("GridExportProgress"), sizeof(GridExportProgress));
    l.required("show", p.show).required("step", p.step).required("hide", p.hide);
    return l;
}

} // namespace kh
