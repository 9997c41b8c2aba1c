// The hook lists of the windows that take their services as public members
// (each set to the program's own in the window's constructor unless the
// wiring sets it), and of the program-wide service structs the windows share.
#include "program/WindowHooks.h"

#include "core/ui/TFrm_ExtProg.h"
#include "core/ui/TFrm_Fehlerjournal.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "documentflow/SettlementPrices.h"
#include "documentflow/ui/TFrm_AUAbrechnung.h"
#include "documentflow/ui/TFrm_AUProvision.h"
#include "documentflow/ui/TFrm_Mahnung.h"
#include "documentflow/ui/TFrm_SammelREEK.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documentflow/ui/TFrm_Zahlungen.h"
#include "documents/ui/Tfrm_BelegZ.h"
#include "masterdata/ui/CodeTableForm.h"
#include "masterdata/ui/TFrm_AdrArt.h"
#include "masterdata/ui/TFrm_Adressen.h"
#include "masterdata/ui/TFrm_ArtAdr.h"
#include "masterdata/ui/TFrm_Artikel.h"
#include "masterdata/ui/TFrm_Artikelpreise.h"
#include "masterdata/ui/TFrm_Basisdaten.h"
#include "masterdata/ui/TFrm_Hauptartikel.h"
#include "masterdata/ui/TFrm_Para.h"
#include "masterdata/ui/TFrm_Pfandart.h"
#include "maintenance/common/ui/TFrm_Auslagerung.h"
#include "maintenance/common/ui/TFrm_Datencheck.h"
#include "stock/lists/ui/TFrm_Bestandg.h"
#include "stock/lists/ui/TFrm_Bestanddatum.h"
#include "stock/lists/ui/TFrm_IndAusw.h"
#include "stock/ui/TFrm_Inventur.h"
#include "stock/ui/TFrm_Konto.h"
#include "stock/ui/TFrm_KontoauszugPfand.h"
#include "stock/ui/TFrm_LagerStapel.h"
#include "stock/ui/TFrm_Partie.h"
#include "stock/ui/TFrm_PfandStapel.h"
#include "stock/ui/TFrm_Verfuegbarkeit.h"

namespace kh {

namespace {

// Turns each window or service struct into a named list of the hooks it holds, so that the wiring
// can report them. Each hooksOf overload starts a HookList under a class name, adds the members in
// one chain of calls and returns the list by value. The members are read as they stand at that
// moment, so the wiring must set them before it asks for the list. Service structs pass their
// sizeof as the second argument, windows pass 0. The text below is the shared reason for the
// calculation hooks of BelegZusatzUmgebung that may stay unset.
constexpr const char* OwnCalculation = "unset, the page runs the system's own calculation";

} // namespace

// The object's static type picks the overload, so a caller needs the concrete window type at hand,
// not a QDialog reference.
HookList hooksOf(const TFrm_Zahlungen& w)
{
    HookList l(QStringLiteral("TFrm_Zahlungen"), 0);
    // The chained calls work on l itself; their result is dropped here and l is returned. Each
    // entry spells the member twice, and the compiler checks only the second spelling. A copied
    // entry with just one half changed would still build but report a hook under another's name.
    l.required("ZahlungsDialog", w.ZahlungsDialog)
        .required("DruckDialog", w.DruckDialog)
        .required("MahnungDialog", w.MahnungDialog)
        .required("BelegZAInfoDialog", w.BelegZAInfoDialog)
        .required("BelegInfo", w.BelegInfo)
        .required("AdressAuswahl", w.AdressAuswahl)
        .required("Heute", w.Heute);
    return l;
}

HookList hooksOf(const TFrm_Mahnung& w)
{
    HookList l(QStringLiteral("TFrm_Mahnung"), 0);
    l.required("DruckDialog", w.DruckDialog).required("Heute", w.Heute);
    return l;
}

HookList hooksOf(const TFrm_Adressen& w)
{
    HookList l(QStringLiteral("TFrm_Adressen"), 0);
    l.required("DateiWaehlen", w.DateiWaehlen)
        .required("DokumentStarten", w.DokumentStarten)
        .required("DruckDialog", w.DruckDialog)
        .required("UrlOeffnen", w.UrlOeffnen)
        .required("LinkAdresse", w.LinkAdresse);
    return l;
}

HookList hooksOf(const TFrm_Artikel& w)
{
    HookList l(QStringLiteral("TFrm_Artikel"), 0);
    l.required("ShowPartie", w.ShowPartie)
        .required("SucheArtikel", w.SucheArtikel)
        .required("Drucken", w.Drucken)
        .required("BenutzerVerzeichnis", w.BenutzerVerzeichnis);
    return l;
}

HookList hooksOf(const TFrm_AUProvision& w)
{
    HookList l(QStringLiteral("TFrm_AUProvision"), 0);
    l.required("DruckDialog", w.DruckDialog).required("BelegInfo", w.BelegInfo);
    return l;
}

// This list is used on its own and also as the nested part of the TFrm_AUAbrechnung list, so a
// member added here shows up in both.
HookList hooksOf(const SettlementServices& s)
{
    HookList l(QStringLiteral("SettlementServices"), sizeof(SettlementServices));
    // homeFactor goes in through value, without the demand that required makes and without the
    // reason that optional carries; the other four entries are required.
    l.required("context", s.context)
        .required("setBelegArt", s.setBelegArt)
        .value("homeFactor", s.homeFactor)
        .required("lieferantenFenster", s.lieferantenFenster)
        .required("kundenFenster", s.kundenFenster);
    return l;
}

// The window's services come as a second argument because they are not read from w. The caller has
// to pass the same SettlementServices it gave the window, or the list describes services the
// window does not use.
HookList hooksOf(const TFrm_AUAbrechnung& w, const SettlementServices& s)
{
    HookList l(QStringLiteral("TFrm_AUAbrechnung"), 0);
    // The two hooks of the window come first, then the whole struct list under the one name
    // "services", which keeps its entries apart from the window's own.
    l.required("DruckDialog", w.DruckDialog).required("Eingabe", w.Eingabe).nested("services", hooksOf(s));
    return l;
}

HookList hooksOf(const TFrm_SammelREEK& w)
{
    HookList l(QStringLiteral("TFrm_SammelREEK"), 0);
    l.required("SucheLiefer", w.SucheLiefer);
    return l;
}

HookList hooksOf(const TFrm_Para& w)
{
    HookList l(QStringLiteral("TFrm_Para"), 0);
    l.required("Protokoll", w.Protokoll)
        .required("VerbindungTesten", w.VerbindungTesten)
        .required("NachSchliessen", w.NachSchliessen);
    return l;
}

HookList hooksOf(const TFrm_Basisdaten& w)
{
    HookList l(QStringLiteral("TFrm_Basisdaten"), 0);
    l.required("DateiWaehlen", w.DateiWaehlen).required("NachSchliessen", w.NachSchliessen);
    return l;
}

HookList hooksOf(const TFrm_Hauptartikel& w)
{
    HookList l(QStringLiteral("TFrm_Hauptartikel"), 0);
    l.required("Eingabe", w.Eingabe).required("AlleSchliessen", w.AlleSchliessen);
    return l;
}

HookList hooksOf(const TFrm_Artikelpreise& w)
{
    HookList l(QStringLiteral("TFrm_Artikelpreise"), 0);
    l.required("SucheWGR", w.SucheWGR)
        .required("SucheArtikel", w.SucheArtikel)
        .required("SucheEGS", w.SucheEGS)
        .required("AlleSchliessen", w.AlleSchliessen);
    return l;
}

HookList hooksOf(const TFrm_AdrArt& w)
{
    HookList l(QStringLiteral("TFrm_AdrArt"), 0);
    l.required("SucheKunde", w.SucheKunde)
        .required("SucheLieferant", w.SucheLieferant)
        .required("SucheArtikel", w.SucheArtikel)
        .required("Staffelpreise", w.Staffelpreise)
        .required("Eingabe", w.Eingabe)
        .required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_ArtAdr& w)
{
    HookList l(QStringLiteral("TFrm_ArtAdr"), 0);
    l.required("SucheArtikel", w.SucheArtikel).required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_Pfandart& w)
{
    HookList l(QStringLiteral("TFrm_Pfandart"), 0);
    l.required("DruckDialog", w.DruckDialog);
    return l;
}

// The parameter has no name because nothing is read from it. A class derived from CodeTableForm
// without an overload of its own lands here and gets an empty list. So does a window passed as a
// plain CodeTableForm reference, even if its own class has a fuller overload.
HookList hooksOf(const CodeTableForm&)
{
    return HookList(QStringLiteral("CodeTableForm"), 0);
}

// Nothing is required here: an environment with neither hook set is complete, and the reason
// beside each entry says what its absence means.
HookList hooksOf(const PartieDialogUmgebung& u)
{
    HookList l(QStringLiteral("PartieDialogUmgebung"), sizeof(PartieDialogUmgebung));
    l.optional("recht", u.recht, "unset, the dialog asks the logged-in user's rights")
        .optional("neuePartie", u.neuePartie, "only a caller that creates lots offers \"Neue Partie\"");
    return l;
}

HookList hooksOf(const TerminUmgebung& u)
{
    HookList l(QStringLiteral("TerminUmgebung"), sizeof(TerminUmgebung));
    // The connection and the user data are entered as values, the callable services as required
    // hooks. Of the eight entries four are values: connection, benutzer, benutzerIds and
    // benutzerNamen.
    l.value("connection", u.connection)
        .required("recht", u.recht)
        .value("benutzer", u.benutzer)
        .value("benutzerIds", u.benutzerIds)
        .value("benutzerNamen", u.benutzerNamen)
        .required("sucheKunden", u.sucheKunden)
        .required("sucheLiefer", u.sucheLiefer)
        .required("ladeHilfeKontext", u.ladeHilfeKontext);
    return l;
}

// Every entry is required, so a wiring that leaves out a single one, say heute, does not hand over
// a full set.
HookList hooksOf(const StandarddruckServices& s)
{
    HookList l(QStringLiteral("StandarddruckServices"), sizeof(StandarddruckServices));
    l.required("reportVerzeichnis", s.reportVerzeichnis)
        .required("exportVerzeichnis", s.exportVerzeichnis)
        .required("archivVerzeichnis", s.archivVerzeichnis)
        .required("vkOptionen", s.vkOptionen)
        .required("checkRight", s.checkRight)
        .required("ladeFormulare", s.ladeFormulare)
        .required("formularDatei", s.formularDatei)
        .required("ladeDruckReport", s.ladeDruckReport)
        .required("designer", s.designer)
        .required("pdfOeffnen", s.pdfOeffnen)
        .required("archivieren", s.archivieren)
        .required("heute", s.heute);
    return l;
}

HookList hooksOf(const BelegZusatzUmgebung& u)
{
    HookList l(QStringLiteral("BelegZusatzUmgebung"), sizeof(BelegZusatzUmgebung));
    // The inner struct gets its own list with its own name and size, because the size given for
    // BelegZusatzUmgebung belongs to the outer struct alone.
    HookList vorgaben(QStringLiteral("ZusatzVorgaben"), sizeof(ZusatzVorgaben));
    // These entries are added before nested is called below, so the inner list is complete when it
    // is handed over. Here heute is a value, while in StandarddruckServices the entry of the same
    // name is a required hook.
    vorgaben.required("ezStruktur", u.vorgaben.ezStruktur)
        .value("zusatzkosten", u.vorgaben.zusatzkosten)
        .value("heute", u.vorgaben.heute);
    // Nine calculation hooks share one reason, so a page with none of them set is still fully
    // wired. What it cannot go without is context, the two searches, drucken, info and, inside
    // vorgaben, ezStruktur.
    l.value("iniDatei", u.iniDatei)
        .required("context", u.context)
        .nested("vorgaben", vorgaben)
        .optional("kalkPosOeffnen", u.kalkPosOeffnen, OwnCalculation)
        .optional("kalkPosSchliessen", u.kalkPosSchliessen, OwnCalculation)
        .optional("nebenkostenKalkulieren", u.nebenkostenKalkulieren, OwnCalculation)
        .optional("ekPreiseAktualisieren", u.ekPreiseAktualisieren, OwnCalculation)
        .optional("frachtBerechnen", u.frachtBerechnen, OwnCalculation)
        .optional("frachtUebernehmen", u.frachtUebernehmen, OwnCalculation)
        .optional("preiskalkulation", u.preiskalkulation, OwnCalculation)
        .optional("erzeugerRechnen", u.erzeugerRechnen, OwnCalculation)
        .optional("belegAktualisieren", u.belegAktualisieren, OwnCalculation)
        .required("sucheKunde", u.sucheKunde)
        .required("sucheBearbeiter", u.sucheBearbeiter)
        .required("drucken", u.drucken)
        .required("info", u.info);
    return l;
}

// The name comes from the caller because no window object is passed. The empty list still carries
// that name, so the window can appear in the report like the others.
HookList noHooks(const QString& window)
{
    return HookList(window, 0);
}

namespace {

// The hooks every batch window shares.
HookList& batchHooks(HookList& l, const BatchEntryForm& w)
{
    // Returns the caller's own list by reference, so the caller can go on chaining. The reference
    // is good only as long as that list lives.
    return l.required("Drucken", w.Drucken).required("Fortschritt", w.Fortschritt);
}

} // namespace

HookList hooksOf(const TFrm_LagerStapel& w)
{
    HookList l(QStringLiteral("TFrm_LagerStapel"), 0);
    // The shared hooks come first, giving six entries in this order: Drucken, Fortschritt,
    // SucheHauptArtikel, ZeigeBelegPosInfo, vkOption25, ekOption13. Passing w works because the
    // window is a BatchEntryForm; a hook added to batchHooks reaches this list without a change
    // here.
    batchHooks(l, w)
        .required("SucheHauptArtikel", w.SucheHauptArtikel)
        .required("ZeigeBelegPosInfo", w.ZeigeBelegPosInfo)
        .required("vkOption25", w.vkOption25)
        .required("ekOption13", w.ekOption13);
    return l;
}

HookList hooksOf(const TFrm_PfandStapel& w)
{
    HookList l(QStringLiteral("TFrm_PfandStapel"), 0);
    // Drucken and Fortschritt must not be repeated in this chain, since batchHooks has already
    // entered them; with the three searches the list has five entries.
    batchHooks(l, w)
        .required("SucheKunden", w.SucheKunden)
        .required("SucheLiefer", w.SucheLiefer)
        .required("SuchePfandkiste", w.SuchePfandkiste);
    return l;
}

HookList hooksOf(const TFrm_Konto& w)
{
    HookList l(QStringLiteral("TFrm_Konto"), 0);
    l.required("Drucken", w.Drucken).required("Lagerwerte", w.Lagerwerte).required("BelegInfoZeigen", w.BelegInfoZeigen);
    return l;
}

HookList hooksOf(const TFrm_KontoauszugPfand& w)
{
    HookList l(QStringLiteral("TFrm_KontoauszugPfand"), 0);
    l.required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_Verfuegbarkeit& w)
{
    HookList l(QStringLiteral("TFrm_Verfuegbarkeit"), 0);
    l.required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_Bestandg& w)
{
    HookList l(QStringLiteral("TFrm_Bestandg"), 0);
    l.required("Drucken", w.Drucken)
        .required("SucheWGR", w.SucheWGR)
        .required("Suchtext", w.Suchtext)
        .required("Fortschritt", w.Fortschritt)
        .required("NachDatum", w.NachDatum);
    return l;
}

HookList hooksOf(const TFrm_Bestanddatum& w)
{
    HookList l(QStringLiteral("TFrm_Bestanddatum"), 0);
    l.required("ekOption19", w.ekOption19).required("Fortschritt", w.Fortschritt).required("Drucken", w.Drucken);
    return l;
}

HookList hooksOf(const TFrm_IndAusw& w)
{
    HookList l(QStringLiteral("TFrm_IndAusw"), 0);
    l.required("SqlVerzeichnis", w.SqlVerzeichnis)
        .required("Editor", w.Editor)
        .required("Daten", w.Daten)
        .required("Passwort", w.Passwort)
        .required("Benutzer", w.Benutzer)
        .required("Formate", w.Formate)
        .required("Fortschritt", w.Fortschritt)
        .required("DruckDialog", w.DruckDialog);
    return l;
}

HookList hooksOf(const TFrm_Inventur& w)
{
    HookList l(QStringLiteral("TFrm_Inventur"), 0);
    // Reading and writing the ini are two separate hooks, so a wiring that sets only iniLesen
    // still lacks a required entry.
    l.required("CheckBelegdatum", w.CheckBelegdatum)
        .required("SucheArtikel", w.SucheArtikel)
        .required("SucheWGR", w.SucheWGR)
        .required("Suchtext", w.Suchtext)
        .required("Drucken", w.Drucken)
        .required("iniLesen", w.iniLesen)
        .required("iniSchreiben", w.iniSchreiben);
    return l;
}

HookList hooksOf(const TFrm_Datencheck& w)
{
    HookList l(QStringLiteral("TFrm_Datencheck"), 0);
    l.required("closeAll", w.closeAll);
    return l;
}

HookList hooksOf(const TFrm_Auslagerung& w)
{
    HookList l(QStringLiteral("TFrm_Auslagerung"), 0);
    // The entry names follow the members' own spelling, here heute in lower case, where
    // TFrm_Zahlungen and TFrm_Mahnung have Heute.
    l.required("closeAll", w.closeAll)
        .required("protokollDrucken", w.protokollDrucken)
        .required("heute", w.heute);
    return l;
}

HookList hooksOf(const TFrm_Fehlerjournal& w)
{
    HookList l(QStringLiteral("TFrm_Fehlerjournal"), 0);
    l.required("speichernUnter", w.speichernUnter);
    return l;
}

HookList hooksOf(const TFrm_ExtProg& w)
{
    HookList l(QStringLiteral("TFrm_ExtProg"), 0);
    l.required("programmWaehlen", w.programmWaehlen);
    return l;
}

} // namespace kh
