/*
 * Holds the main menu as one constant table, plus a short table of actions that have no menu
 * entry. Small builder functions each fill the fields that one kind of entry needs and leave the
 * others at the defaults of MenuEntryDef. The functions that take an entry change a copy and
 * return it, so they can be wrapped around a builder within a table row. Row order carries
 * meaning: inserting or removing a row renumbers the rows after it, and with them what stored
 * rights lists refer to. Both tables are built at their first use and then stay unchanged.
 */
#include "core/ui/MainMenuDefinition.h"

namespace kh {

namespace {

// Level 0 sets a heading apart from the other entries, which keep the default level 1. The action
// stays empty, because a heading only opens a menu for the rows that follow. An ampersand in the
// caption marks the letter that opens the menu with Alt, so "&Datei" answers Alt+D and
// "Waren&eingang" answers Alt+E.
MenuEntryDef heading(const char* caption)
{
    MenuEntryDef e;
    e.level = 0;
    e.caption = QString::fromUtf8(caption);
    e.effect = MenuEffect::Heading;
    return e;
}

// A separator takes an entry number like any other row: "Archivierung" is 6, the line after it 7
// and "Fehlerjournal" 8. Adding a line just for looks therefore moves the numbers of the rows
// behind it.
MenuEntryDef separator()
{
    MenuEntryDef e;
    e.caption = QStringLiteral("-");
    e.effect = MenuEffect::Separator;
    return e;
}

// Caption, action name and window caption are independent texts. Row 6 shows "Archivierung" in the
// menu, is looked up as "Abschluss" and gives its window the caption "Datenauslagerung". Changing
// a caption leaves look-ups by action name intact, while renaming an action breaks them. An empty
// string for keys and 0 for help mean that the entry has none.
MenuEntryDef window(const char* caption, const char* action, const char* keys, int help,
                    const char* windowClass, const char* windowCaption, const char* tag = "")
{
    MenuEntryDef e;
    e.caption = QString::fromUtf8(caption);
    e.action = QString::fromUtf8(action);
    // The text is parsed as Qt's portable form, so modifiers are written in English, as in
    // "Shift+Ctrl+F2", whatever the language of the system. The menu builder makes the native form
    // for display.
    e.keys = QString::fromUtf8(keys);
    e.helpContext = help;
    e.effect = MenuEffect::OpenWindow;
    e.windowClass = QString::fromUtf8(windowClass);
    e.windowCaption = QString::fromUtf8(windowCaption);
    e.errorTag = QString::fromUtf8(tag);
    return e;
}

// There are no parameters for keys or help context, so these entries start without a shortcut and
// with help context 0. The tag has no default here, unlike in window() and special(), so each
// program row has to name one.
MenuEntryDef program(const char* caption, const char* action, const char* file, const char* tag,
                     const char* hint = "")
{
    MenuEntryDef e;
    e.caption = QString::fromUtf8(caption);
    e.action = QString::fromUtf8(action);
    e.effect = MenuEffect::StartProgram;
    e.program = QString::fromUtf8(file);
    e.errorTag = QString::fromUtf8(tag);
    // A filled hint becomes the tool tip and status tip of the action and the status tip of the
    // menu item. Row 101 uses this to explain "Zahlungsverkehr" as "Datenträgeraustausch (DTAUS)".
    // With an empty hint the builder sets none of these.
    e.hint = QString::fromUtf8(hint);
    return e;
}

// The optional arguments are positional: a row that needs only a tag must still spell out the
// empty key and the 0 before it. "Beenden" does so with "", 0, "HP-(18) ". Leaving one out would
// put the tag into the wrong parameter or fail to compile.
MenuEntryDef special(const char* caption, const char* action, const char* keys = "", int help = 0,
                     const char* tag = "")
{
    MenuEntryDef e;
    e.caption = QString::fromUtf8(caption);
    e.action = QString::fromUtf8(action);
    e.keys = QString::fromUtf8(keys);
    e.helpContext = help;
    e.effect = MenuEffect::Special;
    e.errorTag = QString::fromUtf8(tag);
    return e;
}

// Adds the window names but leaves the effect alone, so a special entry stays Special and is still
// handled by its own action. Rows 36 and 47 both name TFrm_Zahlungen with the same window caption;
// only their actions, OPEK and OPVK, and their keys and help contexts tell them apart.
MenuEntryDef withWindow(MenuEntryDef e, const char* windowClass, const char* windowCaption)
{
    e.windowClass = QString::fromUtf8(windowClass);
    e.windowCaption = QString::fromUtf8(windowCaption);
    return e;
}

// Here too the effect is kept. "Datensicherung" carries KHBACKUP.EXE and stays Special, so it must
// not be taken for a StartProgram entry just because its program field is filled. The tag given to
// the inner special() call is kept as well.
MenuEntryDef withProgram(MenuEntryDef e, const char* file)
{
    e.program = QString::fromUtf8(file);
    return e;
}

// Sets only the state the entry starts in. The menu builder copies it to the action, or to the
// menu item itself where there is no action. Row 90 is an example of the first case, row 100 of
// the second.
MenuEntryDef disabledInDesign(MenuEntryDef e)
{
    e.designEnabled = false;
    return e;
}

// With the action left empty, the menu builder creates a plain item, marks it and adds nothing to
// the action list. Code that looks up actions by name will therefore not find "Datenimport". The
// effect equals the default but is set outright, so the entry does not depend on that default.
MenuEntryDef noAction(const char* caption)
{
    MenuEntryDef e;
    e.caption = QString::fromUtf8(caption);
    e.effect = MenuEffect::NoAction;
    return e;
}

// The nesting of the menu: every heading is a top-level menu, every other
// entry lies directly under the heading before it. The entry numbers are the
// positions in a depth-first walk (an entry, then its sub-entries); since
// the walk visits the entries in list order, any nesting that keeps this
// order numbers them 0 to 115 as below. The nesting chosen also gives the
// favourites their keys "<heading> - <entry>".
std::vector<MenuEntryDef> buildMenu()
{
    // The numbers in front of the rows are notes that nothing checks; the position in the list is
    // what counts, so they must be kept in step by hand. Action names have to be unique, because
    // the action list is keyed by them and a second entry would replace the first. Captions may
    // repeat: "Rechnungen" stands in rows 31 and 41 with different actions. Rows may share a key,
    // but then the earlier one answers it, as with "Ctrl+F8" in rows 32 and 36. The first row must
    // be a heading, since the builder skips entries that come before one.
    return {
        /*   0 */ heading("&Datei"),
        /*   1 */ special("Mandanten", "Mandanten", "", 10003),
        /*   2 */ withWindow(special("Benutzer", "Benutzer", "", 10004), "TFrm_Benutzer", "Benutzerverwaltung"),
        /*   3 */ withWindow(special("Reorganisation", "Reorganisation"), "TFrm_Reorg", "Tabellen-Service-Tool"),
        /*   4 */ withProgram(special("Datensicherung", "Datensicherung", "", 0, "HP-(44) "), "KHBACKUP.EXE"),
        /*   5 */ window("Datenpruefung", "Datenpruefung", "", 0, "TFrm_Datencheck", "Datenprüfung"),
        /*   6 */ window("Archivierung", "Abschluss", "", 0, "TFrm_Auslagerung", "Datenauslagerung", "HP-(40) "),
        /*   7 */ separator(),
        /*   8 */ window("Fehlerjournal", "Fehlerjournal", "", 1005, "TFrm_Fehlerjournal", "Fehlerjournal"),
        /*   9 */ separator(),
        /*  10 */ special("Beenden", "Beenden", "", 0, "HP-(18) "),
        /*  11 */ heading("&Stammdaten"),
        /*  12 */ window("Hauptartikel", "Hauptartikel", "F2", 10006, "TFrm_Hauptartikel", "Hauptartikel"),
        /*  13 */ window("Kunden", "Kunden", "F3", 10007, "TFrm_Kunden", "Kundebearbeitung"),
        /*  14 */ window("Lieferanten", "Lieferanten", "F4", 10008, "TFrm_Liefer", "Lieferanten"),
        /*  15 */ window("Artikelpreise", "Artikelpreise", "Shift+Ctrl+F2", 10009, "TFrm_Artikelpreise", "Artikelpreise"),
        /*  16 */ window("Adress-Artikel-Info", "AdrArtikel", "", 10017, "TFrm_AdrArt", "Adress-Artikel-Informationen"),
        /*  17 */ window("Artikel-Adress-Info", "ArtAdress", "", 10018, "TFrm_ArtAdr", "Artikel-Adress-Information"),
        /*  18 */ separator(),
        /*  19 */ window("Pfandarten", "Pfandarten", "", 10010, "TFrm_Pfandart", "Pfandkisten"),
        /*  20 */ window("Steuerschlüssel", "Steuerschluessel", "", 10016, "TFrm_Steuer", "Steuerschlüssel"),
        /*  21 */ window("Währungen", "Waehrungen", "", 10011, "TFrm_Waehrung", "Währungen"),
        /*  22 */ window("DSD-Stammdaten", "DSDDaten", "", 0, "TFrm_DSD", "DSD-Stammdaten"),
        /*  23 */ window("Adressgruppen", "Adressgruppen", "", 10012, "TFrm_AdressGr", "Adressgruppen"),
        /*  24 */ window("Warengruppen", "Warengruppen", "", 10013, "TFrm_Warengruppen", "Warengruppen"),
        /*  25 */ separator(),
        /*  26 */ withWindow(special("Parameter", "Parameter", "", 10014), "TFrm_Para", "Parameter"),
        /*  27 */ window("Basisdaten", "Basisdaten", "", 10015, "TFrm_Basisdaten", "Hilfstabellen"),
        /*  28 */ heading("Waren&eingang"),
        /*  29 */ special("Bestellungen", "BestellungenEK", "", 10048),
        /*  30 */ special("Lieferscheine", "LieferscheineEK", "F5", 10048),
        /*  31 */ special("Rechnungen", "RechnungenEK", "F6", 10048),
        /*  32 */ special("Gutschriften", "GutschriftenEK", "Ctrl+F8", 10048),
        /*  33 */ special("Reklamation", "ReklamationEK", "", 10048),
        /*  34 */ window("Sammelrechnung", "SammelrechnungEK", "F7", 10049, "TFrm_SammelREEK", "Sammelrechnungen (Wareneingang)"),
        /*  35 */ separator(),
        /*  36 */ withWindow(special("Zahlungen", "OPEK", "Ctrl+F8", 10050), "TFrm_Zahlungen", "Zahlungen"),
        /*  37 */ window("Zahlungsträgerdruck", "Zahlungstraegerdruck", "", 0, "TFrm_ZTDruck", "Zahlungsträgerdruck"),
        /*  38 */ heading("Waren&ausgang"),
        /*  39 */ special("Barverkauf", "Barverkauf", "F9", 10044),
        /*  40 */ special("Lieferschein", "LieferscheinVK", "F10", 10044),
        /*  41 */ special("Rechnungen", "RechnungVK", "F11", 10044),
        /*  42 */ special("Gutschriften", "GutschriftenVK", "F8", 10044),
        /*  43 */ special("Reklamation", "ReklamationVK", "", 10044),
        /*  44 */ special("Angebot", "AngebotVK", "", 10044),
        /*  45 */ window("Sammelrechnung", "SammelrechnungVK", "F12", 10045, "TFrm_Sammelrechnung", "Sammelrechnungen"),
        /*  46 */ separator(),
        /*  47 */ withWindow(special("Zahlungen ", "OPVK", "Ctrl+F12", 10046), "TFrm_Zahlungen", "Zahlungen"),
        /*  48 */ heading("Agentur"),
        /*  49 */ window("Auftrag", "Agentur", "", 0, "TFrm_AUBeleg", "Auftrag / Vermittlung"),
        /*  50 */ window("Auftragabrechnung", "Auftragabrechnung", "", 0, "TFrm_AUAbrechnung", "Auftragsabrechnung"),
        /*  51 */ heading("Erzeuger"),
        /*  52 */ program("Erzeugerabrechnung", "ErzeugerAbrechnung", "KHERZEUGER.EXE", "HP-(64) "),
        /*  53 */ program("AMS-Schnittstelle", "AMS_Schnittstelle", "KHAMS.EXE", "HP-(54) "),
        /*  54 */ separator(),
        /*  55 */ window("Sockelbeträge", "HASockel", "", 0, "TFrm_HASockel", "Sockelbeträge"),
        /*  56 */ heading("Lager"),
        /*  57 */ withWindow(special("Lagerbuchung", "Lagerbuchung", "", 10027), "TFrm_LagerStapel", "Stapelerfassung"),
        /*  58 */ window("Pfandbuchung", "Pfandbuchung", "", 10085, "TFrm_PfandStapel", "Stapelerfassung Pfand"),
        /*  59 */ window("Lager/Partien", "Positionen", "", 10028, "TFrm_Artikel", "Lager/Partien"),
        /*  60 */ window("Inventur", "Inventur", "", 10035, "TFrm_Inventur", "Inventur"),
        /*  61 */ window("Partieabrechnung", "Positionsabrechnung", "", 0, "TFrm_Positionsverwaltung", "Partieverwaltung"),
        /*  62 */ separator(),
        /*  63 */ window("Kontoauszuege", "Kontoauszuege", "", 10029, "TFrm_Konto", "Kontoauszüge-Hauptartikel"),
        /*  64 */ window("KontoauszugPfand", "KontoauszugPfand", "", 10086, "TFrm_KontoauszugPfand", "Kontoauszug Pfand"),
        /*  65 */ window("Verfuegbarkeit", "Verfuegbarkeit", "", 0, "TFrm_Verfuegbarkeit", "Verfügbarkeit"),
        /*  66 */ heading("Auswertungen"),
        /*  67 */ window("Belegdruck", "Belegdruck", "", 10024, "TFrm_Belegdruck", "Belegdruck"),
        /*  68 */ window("Tagesstatistik", "Tagesstatistik", "", 10031, "TFrm_TgStatistik", "Tagesstatistik"),
        /*  69 */ window("Umsatzstatistik", "Statistik", "", 10030, "TFrm_UStatistik", "Umsatzstatistiken"),
        /*  70 */ window("Monatsstatistik", "Monatsstatistik", "", 10032, "TFrm_Monat", "Monatsauswertung"),
        /*  71 */ window("Provisionsabrechnung", "Provisionsabrechnung", "", 10034, "TFrm_AUProvision", "Provisionsabrechnung"),
        /*  72 */ window("Erlösauswertung", "Erloesauswertung", "", 0, "TFrm_erloese", "Erlösstatistik"),
        /*  73 */ window("Individuelle Auswertungen", "IndAusw", "", 10033, "TFrm_IndAusw", "Individuelle Auswertungen"),
        /*  74 */ separator(),
        /*  75 */ program("Statistikpaket", "Statistikpaket", "KHSTATISTIK.EXE", "HP-(72) "),
        /*  76 */ separator(),
        /*  77 */ window("QS-Management", "QSManagement", "", 10065, "TFrm_QSManagement", "QSManagement"),
        /*  78 */ heading("&Listen"),
        /*  79 */ window("Bestandsliste", "Bestandsliste_Gesamt", "", 10036, "TFrm_Bestandg", "Bestandliste"),
        /*  80 */ special("Bestandsaenderung", "BestandsAEND"),
        /*  81 */ window("Belegjournal", "Beleglisten", "", 10037, "TFrm_Beleglisten", "Beleglisten"),
        /*  82 */ window("Stammdaten", "Stammdaten_alt", "", 0, "TFrm_Stammdaten", "Stammdatendruck"),
        /*  83 */ window("Umsatz Kunden", "UmsatzKunden", "", 10038, "TFrm_KundenUmsatz", "Kundenumsatz"),
        /*  84 */ window("Umsatz Lieferanten", "UmsatzLiefer", "", 10039, "TFrm_UmsatzLieferanten", "Lieferantenumsatz"),
        /*  85 */ window("Tourenplanung", "Tourenplanung", "", 10040, "TFrm_Tourenliste", "Touren/Ladelisten"),
        /*  86 */ window("Preislisten", "Preislisten", "", 10042, "TFrm_Preislisten", "Preislisten"),
        /*  87 */ window("OP-Listen", "OPListe", "", 10043, "TFrm_OPListen", "OP-Listen"),
        /*  88 */ heading("Z&usatzmodule"),
        /*  89 */ program("FIBU-Übergabe", "FIBU", "KHGDI.EXE", "HP-(38) "),
        /*  90 */ disabledInDesign(program("Faxmodul", "Faxen", "KHFAX.EXE", "HP-(68) ")),
        /*  91 */ program("Kassenbuch", "Kassenbuch", "KHKASSE.EXE", "HP-(36) "),
        /*  92 */ program("Serienbriefe", "Serienbriefe", "KHSBRIEF.EXE", "HP-(58) "),
        /*  93 */ window("Editor", "Editor", "", 0, "TMainForm", "Neues Dokument"),
        /*  94 */ separator(),
        /*  95 */ program("GruenerPunkt", "GruenerPunkt", "KHDSD.EXE", "HP-(32) "),
        /*  96 */ program("INTRASTAT", "Intrastat", "KHINTRASTAT.EXE", "HP-(50) "),
        /*  97 */ separator(),
        /*  98 */ program("SQL-System", "SQL", "KHSQL.EXE", "HP-(42) "),
        /*  99 */ program("Datenexport", "DBExport", "KHEXPORT.EXE", "HP-(34) "),
        /* 100 */ disabledInDesign(noAction("Datenimport")),
        /* 101 */ program("Zahlungsverkehr", "Zahlungsverkehr", "KHDTAUS.EXE", "HP-(78) ", "Datenträgeraustausch (DTAUS)"),
        /* 102 */ program("EDIFact", "EDICOM", "KHEDI.EXE", "HP-(36) "),
        /* 103 */ program("Belegtransfer", "Belegtransfer", "KHBTRANS.EXE", "HP-(48) ", "Beleg Im/Export "),
        /* 104 */ program("Aussendienstsynchronisation", "Aussendienst", "KHAUSSENDIENST.EXE", "HP-(49) "),
        /* 105 */ separator(),
        /* 106 */ window("externe Programme", "ExterneProgramme", "", 0, "TFrm_ExtProg", "externe Programm starten"),
        /* 107 */ program("Berichtsgenerator", "Explorer", "KHEXPLORER.EXE", "HP-(76) "),
        /* 108 */ heading("?"),
        /* 109 */ special("Hilfe", "Hilfe", "", 0, "HP-(80) "),
        /* 110 */ window("System", "System", "", 0, "TFrm_System", "System"),
        /* 111 */ window("Info", "Info", "", 0, "TFrm_Info", "Info"),
        /* 112 */ separator(),
        /* 113 */ window("Neuheiten", "Neuheiten", "", 0, "Tfrm_Webinfo", "Neuheiten"),
        /* 114 */ separator(),
        /* 115 */ withWindow(special("Termine", "AcTermine"), "TFrm_Termin", "Termine"),
    };
}

} // namespace

const std::vector<MenuEntryDef>& mainMenuDefinition()
{
    // Built once, at the first call; C++ guarantees this even if several threads arrive together.
    // menuEntryOfAction hands out pointers into this vector, so it has to stay const and must not
    // be rebuilt, or those pointers would dangle.
    static const std::vector<MenuEntryDef> menu = buildMenu();
    return menu;
}

// These actions have no entry number, so rows can be added here without shifting the numbers in
// the rights lists. menuEntryOfAction searches the menu table only and returns null for them. A
// name used here must not occur in the menu as well, because the builder inserts these last and
// would replace the menu's action in its list.
const std::vector<ExtraActionDef>& mainWindowExtraActions()
{
    // The values are positional: action, caption, keys, program, tag, window class, window
    // caption. Unused fields in the middle need an empty QString, so "Bestandsliste_Zeit" has
    // three of them before its window class. Rows that stop after the tag leave both window fields
    // empty through their defaults. No menu row uses "Del", so "Abmeldung" does receive that
    // shortcut.
    static const std::vector<ExtraActionDef> extras = {
        {QStringLiteral("Abmeldung"), QStringLiteral("Abmeldung"), QStringLiteral("Del"), QString(),
         QStringLiteral("HP-(44) ")},
        {QStringLiteral("Toolbar"), QStringLiteral("Toolbar"), QString(), QString(), QString()},
        {QStringLiteral("CRM"), QStringLiteral("CRM"), QString(), QStringLiteral("KHTIME.EXE"),
         QStringLiteral("HP-(49) ")},
        {QStringLiteral("Bestandsliste_Zeit"), QStringLiteral("Bestandsliste nach Datum"), QString(), QString(),
         QString(), QStringLiteral("TFrm_Bestanddatum"), QStringLiteral("Bestandsliste nach Datum")},
    };
    return extras;
}

} // namespace kh
