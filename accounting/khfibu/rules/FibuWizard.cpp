/*
 * Supplies the wizard's fixed texts and those of its rules that need no widget. The remembered
 * controls are the shared hand-over lists of kh::fibu less a fixed set of names, filtered the same
 * way for boxes and texts. Paths are brought to forward slashes before they are tested or joined.
 * The check program takes two steps: pruefProgramm works out the file name from the settings, and
 * pruefProgrammStarten resolves it and runs it through a function the caller passes in.
 */
#include "accounting/khfibu/rules/FibuWizard.h"

#include "core/base/DwApplication.h"
#include "core/base/IniFile.h"

#include <QDir>

namespace kh::fibu::wizard {

const char* const PruefProgrammFehlt = "SELFPP.EXE konnte nicht starte";

const QList<Seite>& seiten()
{
    static const QList<Seite> s{
        {"Parameter", "Auswahl von Parametern für die Datenaufbereitung"},
        {"Datenaufbereitung", "Bereitet die Daten für die Übergebe auf"},
        {"DATEV-Export", "Exportiert Daten in das DATEV-Format"},
        // No subtitle of its own; a blank keeps the page's header like the others'.
        {"Abschluss Übergabe", " "},
    };
    return s;
}

namespace {

// The comparison is case-sensitive and the controls' spelling varies: CB_WEAlles, but cb_WAAlles
// and cb_ZAAlles.
bool vergessen(const QString& name)
{
    static const QStringList names{"CB_WEAlles", "cb_WAAlles", "cb_ZAAlles", "Ed_BisBelegEK", "Ed_VonBelegZA"};
    return names.contains(name);
}

} // namespace

QList<BoxDefault> rememberedBoxes()
{
    QList<BoxDefault> out;
    // The qualified name is needed: without it the call would find this function itself and
    // recurse without end.
    for (const BoxDefault& b : kh::fibu::rememberedBoxes())
        if (!vergessen(QString::fromLatin1(b.name)))
            out << b;
    return out;
}

QStringList rememberedTexts()
{
    QStringList out;
    for (const QString& t : kh::fibu::rememberedTexts())
        if (!vergessen(t))
            out << t;
    return out;
}

QString ausgabeVerzeichnis(const QString& editText, const QString& programDir)
{
    QString d = QDir::fromNativeSeparators(editText.trimmed());
    if (d.isEmpty())
        d = QDir::fromNativeSeparators(programDir);
    // "/daten/fibu" becomes "/daten/fibu/" and "/daten/" stays as it is. If both inputs are empty
    // the result stays empty, since a lone "/" would mean the root directory.
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

QString pruefProgramm(const QString& iniPath, const QString& programDir)
{
    QString file = IniFile(iniPath).readString(QStringLiteral("DATEV"), QStringLiteral("Pruefprogramm")).trimmed();
    if (file.isEmpty())
        file = QStringLiteral("SELFPP.EXE");
    file = QDir::fromNativeSeparators(file);
    // "pruefen.sh" is looked for in programDir; a name with any slash, even a relative path, is
    // left as it is.
    if (!file.contains(QLatin1Char('/')))
        file = QDir(programDir).filePath(file);
    return file;
}

bool pruefProgrammStarten(const QString& file,
                          const std::function<QString(const QString& path, const QStringList& args)>& execAndWait)
{
    const QString path = resolveProgramFile(file);
    if (path.isEmpty())
        return false;
    return execAndWait(path, {}).isEmpty();
}

QString erstellungsTitel(const QString& mandant)
{
    return QStringLiteral("FIBU-Schnittstelle-[") + mandant + QLatin1Char(']');
}

QString abschlussText()
{
    return QStringLiteral(
        "Mit dem Abschluss der Übergabe werden alle übergebenen Belege und Zahlungen als erledigt "
        "gekennzeichnet. Erledigte Belege können danach weder erneut übergeben noch bearbeitet werden. "
        "Im Rahmen Ihrer Benutzerrechte können sie wieder freigegeben werden.");
}

QString mailText()
{
    return QStringLiteral("Die Schnittstellendateien :\nGDIFIBU2.STD -> GDI-Fibu\nEV01 -> DATEV - Vorlaufdatei\n"
                          "EV000x -> DATEV - Stammdaten/Buchungen\nkönnen direkt per Mail versendet werden.");
}

} // namespace kh::fibu::wizard
