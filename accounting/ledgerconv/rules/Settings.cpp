/*
 * Loads, checks and saves the conversion settings, and supplies the captions and the result file
 * that depend on the program variant. GetStartupInfo and SavePreferences work on the same section
 * of PARAMETER.INI, so a key renamed in one must be renamed in the other. Numbers travel as text
 * in TConvertInfo: they are normalised when read and again by numberOf when saved. CheckInput
 * takes the values as separate texts and stores nothing, so it can be run on input before that is
 * put into the settings.
 */
#include "accounting/ledgerconv/rules/Settings.h"

#include "accounting/ledgerconv/rules/Utils.h"

#include "core/base/Codepage.h"
#include "core/base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kh::ledgerconv {

namespace {

const QString Section = QStringLiteral("PARAMETER");
const QString NoStartup = QStringLiteral("Es wurden keine gültigen Startupinformationen gefunden.");

QString iniPath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("PARAMETER.INI"));
}

// The size counts characters, so leading zeros count too: "007" has three places.
bool digitsBetween(const QString& s, int min, int max)
{
    return IsNumeric(s) && s.size() >= min && s.size() <= max;
}

} // namespace

// Case does not matter, and an empty or unknown argument selects the GDI variant.
Variant variantOf(const QString& firstArgument)
{
    const QString a = firstArgument.toUpper();
    if (a == QLatin1String("ZIRON"))
        return Variant::Ziron;
    if (a == QLatin1String("TESSMANN"))
        return Variant::Tessmann;
    return Variant::Gdi;
}

QString windowCaption(Variant v)
{
    switch (v) {
    case Variant::Ziron: return QStringLiteral("Ziron-Datev-Konvertierung Rel. 1.72");
    case Variant::Tessmann: return QStringLiteral("Datev-Konverter Rel. 1.72");
    default: return QStringLiteral("GDI-Datev-Konvertierung Rel. 1.72");
    }
}

QString applicationTitle(Variant v)
{
    switch (v) {
    case Variant::Ziron: return QStringLiteral("Ziron-Datev-Konvertierung");
    case Variant::Tessmann: return QStringLiteral("Datev-Konverter");
    default: return QStringLiteral("GDI-Datev-Konvertierung");
    }
}

// Surrounding blanks and leading zeros go, so " 0042 " becomes "42"; empty text or something like
// "12a" becomes "0". This keeps the numeric keys of the INI file readable as integers.
QString numberOf(const QString& edit)
{
    bool ok = false;
    const qint64 v = edit.trimmed().toLongLong(&ok);
    return QString::number(ok ? v : 0);
}

// Each value is logged as it is read, so the protocol shows the settings a run started with. False
// is returned only for an unexpected exception; missing keys are filled with defaults.
bool GetStartupInfo(const QString& programDir, TConvertInfo& info)
{
    try {
        protocolLine(Separator);
        protocolLine(QStringLiteral("Hole Startup-Info"));
        const IniFile ini(iniPath(programDir));
        // The default applies only when the key is missing; a key that is present but empty gives
        // empty text.
        auto text = [&](const char* key, const QString& def) {
            const QString k = QString::fromLatin1(key);
            const QString v = ini.hasKey(Section, k) ? ini.readString(Section, k) : def;
            protocolLine(k + QLatin1Char('=') + v);
            return v;
        };
        // Reads as an integer and turns the value back into text, since the fields of TConvertInfo
        // hold strings.
        auto number = [&](const char* key, int def) {
            const QString k = QString::fromLatin1(key);
            const QString v = QString::number(ini.readInteger(Section, k, def));
            protocolLine(k + QLatin1Char('=') + v);
            return v;
        };
        info.SourceFile = text("SourceFile", {});
        info.DestPath = text("DestPath", {});
        // A missing key means the program's own directory. A key that is present but empty is
        // taken as it is and then has to pass the PathExists check below.
        if (ini.hasKey(Section, QStringLiteral("DamoPath"))) {
            info.StartupInfo.DamoPath = text("DamoPath", {});
        } else {
            info.StartupInfo.DamoPath = programDir;
            protocolLine(QStringLiteral("Standard-Damo-Pfad definiert: ") + programDir);
        }
        // Deleting is the default: only the word "false", in any case, switches it off. A missing
        // key, an empty value or "0" all leave it on.
        const QString del = ini.readString(Section, QStringLiteral("DeleteSource"));
        info.StartupInfo.DeleteSource = !ini.hasKey(Section, QStringLiteral("DeleteSource"))
                                        || del.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
        protocolLine(info.StartupInfo.DeleteSource ? QStringLiteral("DeleteSource=true")
                                                   : QStringLiteral("DeleteSource=false"));
        info.UserTag = text("UserTag", {});
        info.BeraterID = number("BeraterID", 0);
        info.MandantenID = number("MandantenID", 0);
        info.AbrechnungsID = number("AbrechnungsID", 0);
        info.Waehrung = number("Waehrung", 1);
        // A stored 0, which numberOf also writes for an empty field, is treated like a missing key
        // and becomes 1. The protocol line above still shows the 0.
        if (info.Waehrung == QLatin1String("0"))
            info.Waehrung = QStringLiteral("1");
        info.Sachkontenlaenge = number("Sachkontenlaenge", 4);
        info.Konversionsart = text("Konversionsart", {});
        // The message service may be unset, so it is tested first; the error box is called either
        // way.
        if (!PathExists(info.StartupInfo.DamoPath)) {
            if (services().message)
                services().message(QStringLiteral("Warnung"), QStringLiteral("Warnung: ") + NoStartup,
                                   MessageIcon::Warning);
            ShowErrorBox(QStringLiteral("Utils"), QStringLiteral("GetStartupInfo()"), NoStartup, true);
        }
        protocolLine(QStringLiteral("Startup-Info geholt"));
        protocolLine(Separator);
        return true;
    } catch (const ProgramEnd&) {
        // ProgramEnd has to pass through to the caller; the catch-all below would otherwise turn
        // it into an error box and a false return.
        throw;
    } catch (...) {
        ShowErrorBox(QStringLiteral("Utils"), QStringLiteral("GetStartupInfo()"), QStringLiteral("Unbekannte Ausnahme."),
                     false);
        return false;
    }
}

// Erasing the section also removes keys that are not written again below.
bool SavePreferences(const QString& programDir, const TConvertInfo& info)
{
    IniFile ini(iniPath(programDir));
    // The keys in their fixed order, whatever order the file had.
    ini.eraseSection(Section);
    // The chain stops at the first write that fails, so save() is reached only when all values
    // were set. Any Konversionsart other than exactly "OBE" is stored as "KNE".
    bool ok = ini.writeString(Section, QStringLiteral("SourceFile"), info.SourceFile)
              && ini.writeString(Section, QStringLiteral("DestPath"), info.DestPath)
              && ini.writeString(Section, QStringLiteral("DamoPath"), info.StartupInfo.DamoPath)
              && ini.writeString(Section, QStringLiteral("UserTag"), info.UserTag)
              && ini.writeString(Section, QStringLiteral("DeleteSource"),
                                 info.StartupInfo.DeleteSource ? QStringLiteral("true") : QStringLiteral("false"))
              && ini.writeString(Section, QStringLiteral("Konversionsart"),
                                 info.Konversionsart == QLatin1String("OBE") ? QStringLiteral("OBE")
                                                                             : QStringLiteral("KNE"))
              && ini.writeString(Section, QStringLiteral("BeraterID"), numberOf(info.BeraterID))
              && ini.writeString(Section, QStringLiteral("MandantenID"), numberOf(info.MandantenID))
              && ini.writeString(Section, QStringLiteral("AbrechnungsID"), numberOf(info.AbrechnungsID))
              && ini.writeString(Section, QStringLiteral("Waehrung"), numberOf(info.Waehrung))
              && ini.writeString(Section, QStringLiteral("Sachkontenlaenge"), numberOf(info.Sachkontenlaenge))
              && ini.save();
    if (!ok)
        ShowErrorBox(QStringLiteral("Utils"), QStringLiteral("SavePreferences()"), QStringLiteral("Unbekannte Ausnahme."),
                     true);
    return ok;
}

// Collects every failed check in messages, one per line, so the user sees them all at once. The
// question about the year comes last and only when everything else is in order. True leaves
// messages empty.
bool CheckInput(const QString& source, const QString& dest, const QString& userTag, const QString& accountLength,
                const QString& batch, const QString& client, const QString& adviser, QString& messages,
                const std::function<bool(const QString&)>& ask, int currentYear)
{
    messages.clear();
    auto fail = [&](const QString& m) { messages += m + QLatin1Char('\n'); };
    // isFile() also turns down a directory given as the source.
    if (source.isEmpty() || !QFileInfo(source).isFile())
        fail(QStringLiteral("Quelldatei existiert nicht."));
    if (!HasChars(dest))
        fail(QStringLiteral("Zielpfad fehlt."));
    if (!HasChars(userTag) || userTag.size() > 2)
        fail(QStringLiteral("Benutzerkürzel muss ein- oder zweistellig sein."));
    if (!digitsBetween(adviser, 1, 7))
        fail(QStringLiteral("Beraternummer muss eine Zahl mit maximal 7 Stellen sein."));
    if (!digitsBetween(client, 1, 5))
        fail(QStringLiteral("Mandantennummer muss eine Zahl mit maximal 5 Stellen sein."));
    if (!digitsBetween(batch, 3, 6))
        fail(QStringLiteral("Abrechnungsnummer muss eine Zahl mit mindestens 3 und "
                            "maximal 6 Stellen sein, wobei die letzten beiden Stellen "
                            "das Abrechnungsjahr angeben (z.B. \"399\" für das Jahr 1999)."));
    if (!IsNumeric(accountLength))
        fail(QStringLiteral("Die Länge der Sachkonten muss numerisch sein."));
    if (!messages.isEmpty())
        return false;
    // The checks above guarantee at least three digits, so the last two always convert. Values
    // below 70 belong to 2000 and the rest to 1900: "1205" gives 2005, "399" gives 1999, and the
    // range runs from 1970 to 2069.
    const int yy = batch.right(2).toInt();
    const int year = yy < 70 ? 2000 + yy : 1900 + yy;
    // The years directly before and after the current one pass without a question: with
    // currentYear 2024, "1225" is accepted and "1222" is asked about.
    if (std::abs(year - currentYear) > 1) {
        const QString q = QStringLiteral("Sie haben als Abrechnungsnummer \"%1\" und damit das Abrechnungsjahr %2 "
                                         "angegeben. Ist das korrekt?")
                              .arg(batch)
                              .arg(year);
        // Without an ask function the unusual year is accepted; a "no" turns it into an error
        // message like the others.
        if (ask && !ask(q)) {
            fail(QStringLiteral("Ungültiges Jahr angegeben."));
            return false;
        }
    }
    return true;
}

// The GDI and Tessmann variants share one file name and heading; only Ziron has its own. The
// directory must exist, as it is not created here.
bool saveResultFile(const QString& dir, Variant v, const QStringList& lines, const QDateTime& at)
{
    if (!PathExists(dir))
        return false;
    const bool ziron = v == Variant::Ziron;
    QSaveFile f(QDir(dir).filePath(ziron ? QStringLiteral("ZIRONToDatev.prt") : QStringLiteral("ledgerconv.prt")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QStringList all{(ziron ? QStringLiteral("Ergebnis der Ziron-Datev Konvertierung vom ")
                           : QStringLiteral("Ergebnis der GDI-Datev Konvertierung vom "))
                        + at.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" um ")
                        + at.toString(QStringLiteral("hh:mm")),
                    QString()};
    all << lines;
    QByteArray bytes;
    for (const QString& l : all)
        bytes += kh::toAnsi(l) + "\r\n";
    // The file is replaced only if all bytes were written; otherwise the result of the previous
    // run stays in place.
    return f.write(bytes) == bytes.size() && f.commit();
}

} // namespace kh::ledgerconv
