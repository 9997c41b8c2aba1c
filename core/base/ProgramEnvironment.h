#pragma once
// What a program learns about its surroundings at start: the switches of
// KISTENHOF.INI section [SYSTEM], the operating-system tag, the printer list
// as the selection boxes show it, and the entries of its version information.

#include <QString>
#include <QStringList>

namespace kh {

inline constexpr char SettingsFileName[] = "KISTENHOF.INI";
inline constexpr char StandardPrinterEntry[] = "<Standarddrucker>";

// Sub-directories of the program directory and of every tenant directory,
// in their canonical spelling (existing ones are found without regard to case).
inline const QStringList ProgramSubdirectories{"FACTUR", "HELP", "SPRACHEN", "DOWNLOADS"};
inline const QStringList TenantSubdirectories{"DATEN",  "BACKUP", "EXPORT", "GRIDS", "IMPORT", "REPORTS",
                                              "SQL",    "TEMP",   "USER",   "LOG",   "ARCHIV", "DOKUMENTE"};

// The four switches of [SYSTEM]. Each is on only for the integer value 1.
struct SystemFlags
{
    bool schnellAnmeldung = false; // SA: quick login by double-click in the tenant dialog
    bool aussendienst = false;     // AD: field-sales installation
    bool win7Check = false;        // WIN7CHECK: tab style of page controls
    bool paintOff = false;         // PAINTOFF: plain page-control tabs
};

// Reads the switches from an INI file; a missing file, section or key, or
// any error, leaves the switch off.
SystemFlags readSystemFlags(const QString& iniFile);

// The tag of an operating-system product name: "WIN7", "WINXP", "WIN2000",
// "VISTA" or "WIN?" (the last name found in that order wins).
QString osTagFor(const QString& productName);

// Printer names with "<Standarddrucker>" in front.
QStringList withStandardPrinter(const QStringList& printerNames);

// An entry of the program's version information by index: 1 CompanyName,
// 2 FileDescription, 3 FileVersion, 4 InternalName, 5 LegalCopyright,
// 6 LegalTradeMarks, 7 OriginalFilename, 8 ProductName, 9 ProductVersion,
// 10 Comments. Taken from the application object (organisation, name,
// version); entries it does not carry are empty.
QString Versionsinfo(int index);

} // namespace kh
