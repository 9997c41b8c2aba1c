#pragma once
// The parameters of one run and their file PARAMETER.INI (section
// [PARAMETER] in the program directory), the input check of the window and
// the captions by the program's first argument.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::ledgerconv {

struct TStartupInfo
{
    QString DamoPath;
    bool DeleteSource = true;
};

struct TConvertInfo
{
    QString SourceFile;
    QString DestPath;
    TStartupInfo StartupInfo;
    QString UserTag;
    QString BeraterID;
    QString MandantenID;
    QString AbrechnungsID;
    QString Abrechnungsjahr;
    QString Waehrung = QStringLiteral("1");
    QString Sachkontenlaenge = QStringLiteral("4");
    QString Konversionsart;  // "KNE" or "OBE"; empty selects KNE
};

// The three callers told apart by the first argument (upper case).
enum class Variant { Gdi, Tessmann, Ziron };
Variant variantOf(const QString& firstArgument);
QString windowCaption(Variant v);
QString applicationTitle(Variant v);

// Reads PARAMETER.INI of programDir (defaults for missing keys). A missing
// Damo directory gives the warning and the error box and goes on.
// False only after an unexpected failure.
bool GetStartupInfo(const QString& programDir, TConvertInfo& info);
// Writes the keys in their fixed order; false on failure (after the error box).
bool SavePreferences(const QString& programDir, const TConvertInfo& info);

// The input check: true when all rules hold; messages collects one line per
// failed rule. ask: the year question (true for yes); currentYear: today's year.
bool CheckInput(const QString& source, const QString& dest, const QString& userTag, const QString& accountLength,
                const QString& batch, const QString& client, const QString& adviser, QString& messages,
                const std::function<bool(const QString&)>& ask, int currentYear);

// An edit's number as saved: its integer value, 0 when it holds none.
QString numberOf(const QString& edit);

} // namespace kh::ledgerconv

namespace kh::ledgerconv {

// Saves the result text as "ledgerconv.prt" ("ZIRONToDatev.prt" in the ZIRON
// variant) in dir, with its title line and an empty line first. False when
// the directory does not exist or the file cannot be written.
bool saveResultFile(const QString& dir, Variant v, const QStringList& lines, const QDateTime& at);

} // namespace kh::ledgerconv
