/*
 * Holds the downloader's rules apart from its window: the settings file, the reading of the
 * server's version list, and the state of each row. beschreibungLesen turns the list into entries,
 * ClientDatum finds the date of the matching local file, and zeilenFarbe compares the two.
 * waehlbar decides which rows may be marked, and LadenSetzen applies that to the mark that
 * AuswahlVorhanden looks for.
 */
#include "maintenance/khdownload/rules/DownloadRules.h"

#include "core/app/ErrorTags.h"
#include "core/base/DwApplication.h"
#include "masterdata/MailPassword.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace kh::khdownload {

namespace {

QString settingsPath(const QString& programDir)
{
    return QDir(programDir).filePath(SettingsFile);
}

QString keyPath(const QString& programDir)
{
    return QDir(programDir).filePath(KeyFile);
}

// Rounded to two decimals, general floating-point text with decimal comma.
QString zweiStellen(double value)
{
    const double r = std::round(value * 100.0) / 100.0;
    // The 'g' format drops trailing zeros: 1536 bytes become "1,5 KB" and 2048 bytes "2 KB".
    return QString::number(r, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QDate datum(const QString& text)
{
    return QDate::fromString(text.trimmed(), DateFormat);
}

} // namespace

// Creates the settings with default values only when the file is missing, so values changed by the
// user survive. The password is protected with the key file that EinstellungenLesen also uses;
// with a different key file the stored text could not be turned back.
void EinstellungenSchreiben(const QString& programDir)
{
    const QString path = settingsPath(programDir);
    if (QFileInfo::exists(path))
        return;
    kh::IniFile ini;
    const QString s = QStringLiteral("Settings");
    ini.writeString(s, QStringLiteral("ini"), DefaultFolder + QStringLiteral("VERSION.INI"));
    ini.writeString(s, QStringLiteral("HTTP"), DefaultFolder);
    ini.writeString(s, QStringLiteral("USER"), DefaultUser);
    ini.writeString(s, QStringLiteral("PASS"), kh::protectMailPassword(DefaultPassword, keyPath(programDir)));
    ini.writeString(s, QStringLiteral("CAFILE"), QString());
    if (!ini.saveAs(path))
        throw kh::TaggedError(QStringLiteral("%1 kann nicht geschrieben werden").arg(path));
}

Einstellungen EinstellungenLesen(const QString& programDir)
{
    const kh::IniFile ini(settingsPath(programDir));
    const QString s = QStringLiteral("Settings");
    Einstellungen e;
    e.ini = ini.readString(s, QStringLiteral("ini"));
    e.http = ini.readString(s, QStringLiteral("HTTP"));
    e.user = ini.readString(s, QStringLiteral("USER"), DefaultUser);
    e.pass = kh::revealMailPassword(ini.readString(s, QStringLiteral("PASS")), keyPath(programDir));
    e.caFile = ini.readString(s, QStringLiteral("CAFILE"));
    return e;
}

// The unit is chosen from the exact byte count before rounding. 1023 gives "1023 Byte" and 1024
// gives "1 KB", while 1048575 is still below one MB and rounds to "1024 KB". Negative sizes give
// "Fehler".
QString GetSizeName(qint64 bytes)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = KB * 1024;
    constexpr qint64 GB = MB * 1024;
    if (bytes < 0)
        return QStringLiteral("Fehler");
    if (bytes < KB)
        return QString::number(bytes) + QStringLiteral(" Byte");
    if (bytes < MB)
        return zweiStellen(double(bytes) / double(KB)) + QStringLiteral(" KB");
    if (bytes < GB)
        return zweiStellen(double(bytes) / double(MB)) + QStringLiteral(" MB");
    return zweiStellen(double(bytes) / double(GB)) + QStringLiteral(" GB");
}

QStringList TextZerlegen(const QString& text, const QString& separator)
{
    // QString::split with an empty separator would cut the text between all characters, so the
    // text is returned whole instead.
    if (separator.isEmpty())
        return {text};
    return text.split(separator);
}

// Accepts a bare file name only. A separator, a colon or ".." could lead out of the program
// directory once the name is joined to it; control characters and outer blanks are refused too.
bool istEinfacherName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return name.trimmed() == name;
}

bool istPruefsumme(const QString& sha256)
{
    // A SHA-256 value has 256 bits, at four bits per hex digit 64 digits.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(sha256).hasMatch();
}

QString lokalerName(const QString& section, const QString& datei)
{
    // UPDATE entries keep their name, while in the other sections "KH.ZIP" is looked up locally as
    // "KH.exe".
    if (section.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0)
        return datei;
    QString n = datei;
    n.replace(QStringLiteral(".ZIP"), QStringLiteral(".exe"), Qt::CaseInsensitive);
    return n;
}

std::vector<Eintrag> beschreibungLesen(const kh::IniFile& versionIni)
{
    struct Bereich
    {
        QString name;
        int von;
        int bis;
    };
    const Bereich bereiche[] = {{QStringLiteral("PROGS"), 1, 50}, {QStringLiteral("MODULE"), 3, 19}, {QStringLiteral("UPDATE"), 1, 50}};
    std::vector<Eintrag> out;
    for (const Bereich& b : bereiche) {
        for (int k = b.von; k <= b.bis; ++k) {
            // "Defekt" marks an absent key, so gaps in the numbering are skipped and do not end
            // the section.
            const QString value = versionIni.readString(b.name, QString::number(k), QStringLiteral("Defekt"));
            if (value == QLatin1String("Defekt"))
                continue;
            const QStringList parts = TextZerlegen(value, QStringLiteral(","));
            Eintrag e;
            e.section = b.name;
            // value() returns empty text for a missing part: "KH.ZIP" alone gives a name with
            // neither date nor checksum. A malformed checksum is also stored as empty, which
            // waehlbar refuses.
            e.datei = parts.value(0).trimmed();
            e.datumServer = parts.value(1).trimmed();
            const QString sum = parts.value(2).trimmed();
            e.sha256 = istPruefsumme(sum) ? sum.toLower() : QString();
            e.lokalerName = lokalerName(b.name, e.datei);
            out.push_back(e);
        }
    }
    return out;
}

QString ClientDatum(const QString& programDir, const QString& localName)
{
    if (!istEinfacherName(localName))
        return Fehlmarke;
    const QString path = kh::resolveProgramFile(QDir(programDir).filePath(localName));
    if (path.isEmpty())
        return Fehlmarke;
    const QDateTime t = QFileInfo(path).lastModified();
    if (!t.isValid())
        return QStringLiteral("unbekannt");
    return t.date().toString(DateFormat);
}

// Red means no local file, lime a local date equal to or later than the server's, white an older
// or unreadable date. Yellow is tested last and overrides them all, since the file cannot be
// fetched.
Farbe zeilenFarbe(const Zeile& z)
{
    Farbe f = Farbe::Weiss;
    if (z.datumClient == Fehlmarke) {
        f = Farbe::Rot;
    } else {
        const QDate server = datum(z.datumServer);
        const QDate client = datum(z.datumClient);
        if (server.isValid() && client.isValid() && server <= client)
            f = Farbe::Lime;
    }
    if (z.size == NichtVerfuegbar)
        f = Farbe::Gelb;
    return f;
}

bool waehlbar(const Zeile& z)
{
    return z.size != NichtVerfuegbar && istPruefsumme(z.sha256) && istEinfacherName(z.datei);
}

void LadenSetzen(Zeile& z, bool clear)
{
    // Can only keep or remove a mark, never set one: the caller sets z.laden first, and it
    // survives only if the row is selectable and clear is false.
    z.laden = !clear && z.laden && waehlbar(z);
}

bool AuswahlVorhanden(const std::vector<Zeile>& rows)
{
    for (const Zeile& z : rows)
        if (z.laden)
            return true;
    return false;
}

} // namespace kh::khdownload
