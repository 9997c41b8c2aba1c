/*
 * Finds the program to open a document with by asking xdg-mime for the file's type and then for
 * that type's default entry id. registeredProgram() runs the chain: desktopEntryFile() turns the
 * id into a path, desktopExecValue() reads its Exec text and desktopExecCommand() splits that into
 * words with the document put in. Each step passes on an empty value when it finds nothing, which
 * ends in the status NoProgram. Nothing is started here but xdg-mime, and the caller waits while
 * it runs.
 */
#include "core/base/DesktopProgram.h"

#include "core/base/DwFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kh {

namespace {

// One answer line of xdg-mime; empty when it is missing, fails or hangs.
QString askXdgMime(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForStarted(5000))
        return {};
    if (!process.waitForFinished(10000)) {
        // The short wait after the kill lets the process end before its QProcess is destroyed.
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

QStringList applicationDirectories()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    // The user's own directory stands first, so an entry there wins over a system one with the
    // same id.
    QStringList dirs{home};
    dirs += system.split(u':', Qt::SkipEmptyParts);
    for (QString& d : dirs)
        d = withTrailingSlash(d) + QStringLiteral("applications/");
    return dirs;
}

// The file of a desktop entry id. An id stands for a path below an
// applications directory with "/" written as "-" ("kde-okular.desktop" may
// be kde/okular.desktop), so each "-" is tried as a directory step too.
QString desktopEntryFile(const QString& id)
{
    QStringList candidates{id};
    QString path = id;
    for (int i = 0; i < path.size(); ++i)
        if (path[i] == u'-') {
            // The replacements add up: "a-b-c.desktop" also gives "a/b-c.desktop" and
            // "a/b/c.desktop".
            path[i] = u'/';
            candidates << path;
        }
    for (const QString& dir : applicationDirectories())
        for (const QString& candidate : candidates)
            if (QFileInfo(dir + candidate).isFile())
                return dir + candidate;
    return {};
}

// The Exec value of the [Desktop Entry] group, with the escapes of the
// entry format (\s \n \t \r \\) resolved.
QString desktopExecValue(const QString& entryFile)
{
    QFile f(entryFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, can have an Exec of their own, which must not
            // be taken.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The whole key is compared, so TryExec does not match.
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        const QString raw = line.mid(eq + 1).trimmed();
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != u'\\' || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar next = raw[++i];
            switch (next.unicode()) {
            case 's': value += u' '; break;
            case 'n': value += u'\n'; break;
            case 't': value += u'\t'; break;
            case 'r': value += u'\r'; break;
            case '\\': value += u'\\'; break;
            // An unknown escape keeps its backslash, because desktopExecCommand() still needs it:
            // \" inside quotes is resolved there, not here.
            default: value += u'\\'; value += next; break;
            }
        }
        return value;
    }
    return {};
}

bool isFileCode(QChar c)
{
    return c == u'f' || c == u'F' || c == u'u' || c == u'U';
}

} // namespace

QStringList desktopExecCommand(const QString& exec, const QString& document)
{
    // Split into words: blanks separate, double quotes group, and inside
    // quotes a backslash takes the next character as it is.
    QStringList words;
    // Runs parallel to words: true where part of the word stood in quotes, which keeps field codes
    // in it as plain text.
    QList<bool> quoted;
    QString word;
    bool inWord = false, inQuotes = false, wasQuoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                word += c;
        } else if (c == u'"') {
            // The quote itself opens a word, so "" yields an empty argument instead of vanishing.
            inQuotes = inWord = wasQuoted = true;
        } else if (c.isSpace()) {
            if (inWord) {
                words << word;
                quoted << wasQuoted;
            }
            word.clear();
            inWord = wasQuoted = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it; one with an unclosed quote is taken too.
    if (inWord) {
        words << word;
        quoted << wasQuoted;
    }

    QStringList command;
    bool documentPlaced = false;
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString& text = words[w];
        if (quoted[w]) {
            command << text;
            continue;
        }
        // The document becomes one argument whatever blanks it holds: viewer %f with "/tmp/a
        // b.pdf" gives two words, not three.
        if (text.size() == 2 && text[0] == u'%' && isFileCode(text[1])) {
            command << document;
            documentPlaced = true;
            continue;
        }
        QString out;
        bool dropped = false;
        // Within a longer word "%%" becomes "%" and another code is cut out: "100%%" gives "100%",
        // "--icon=%i" gives "--icon=". A "%" at the very end stays.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'%' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            const QChar code = text[++i];
            if (code == u'%')
                out += u'%';
            else
                dropped = true;
        }
        // A word that was nothing but an unsupported field code goes away.
        if (!(dropped && out.isEmpty()))
            command << out;
    }
    // Checked before the document is appended, or an empty Exec would turn the document itself
    // into the program.
    if (command.isEmpty())
        return {};
    if (!documentPlaced)
        command << document;
    return command;
}

RegisteredProgram registeredProgram(const QString& file)
{
    RegisteredProgram result;
    const QFileInfo fi(file);
    if (!QFileInfo(fi.path()).isDir()) {
        result.status = ProgramLookup::PathMissing;
        return result;
    }
    // The exact spelling wins; the search without regard to case runs when that file does not
    // exist.
    result.document = fi.exists() ? fi.absoluteFilePath() : findFileNoCase(fi.path(), fi.fileName());
    if (result.document.isEmpty()) {
        result.status = ProgramLookup::FileMissing;
        return result;
    }
    result.document = QFileInfo(result.document).absoluteFilePath();

    const QString type = askXdgMime({QStringLiteral("query"), QStringLiteral("filetype"), result.document});
    const QString id = type.isEmpty() ? QString()
                                      : askXdgMime({QStringLiteral("query"), QStringLiteral("default"), type});
    const QString entry = id.isEmpty() ? QString() : desktopEntryFile(id);
    const QStringList command = entry.isEmpty() ? QStringList()
                                                : desktopExecCommand(desktopExecValue(entry), result.document);
    // The status still has its initial NoProgram here, while document is already filled in for the
    // caller.
    if (command.isEmpty())
        return result;
    result.status = ProgramLookup::Found;
    result.program = command.first();
    result.arguments = command.mid(1);
    return result;
}

} // namespace kh
