// The registered program of a document, with a stand-in xdg-mime first on
// PATH and a stand-in application entry in XDG_DATA_HOME.

#include "core/ui/GlobalWidgets.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/tests/globalui/OkPrompts.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

using namespace kh;
using kh::test::OkPrompts;

namespace {

// Sets an environment variable for the life of the object and then puts the former state back. A
// variable that did not exist before is removed, not left empty, which is why m_had is kept
// besides m_old.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // The old value has already been read in the initializer list; this line overwrites it.
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

void writeScript(const QString& path, const QByteArray& body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    // A newly written file is not executable, and without this bit the script could not be started
    // by its path.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A desktop where PDFs are registered to a viewer that writes its arguments
// to a file, and texts have no program.
struct FakeDesktop
{
    // Stays first: the paths below are built from it in their initializers, and it is destroyed
    // last, after the environment has been restored.
    QTemporaryDir tmp;
    QString bin = tmp.filePath("bin");
    QString viewer = tmp.filePath("bin/viewer");
    QString calls = tmp.filePath("viewer-calls.txt");
    QString pdf = tmp.filePath("Lieferschein 12.PDF");
    QString txt = tmp.filePath("notiz.txt");
    // Pointers, so that the environment is switched at the end of the constructor, when the
    // scripts and the entry are in place.
    std::unique_ptr<ScopedEnv> path, dataHome;

    FakeDesktop()
    {
        QDir().mkpath(bin);
        QDir().mkpath(tmp.filePath("share/applications/khtest"));
        // Answers two questions, the type of a file and the program of a type. The pattern *.PDF
        // heeds case, so "lieferschein 12.pdf" counts as a PDF only if the caller first finds the
        // spelling on disk. For text/plain the second question prints nothing and still ends with
        // 0.
        writeScript(bin + "/xdg-mime",
                    "case \"$2\" in\n"
                    "filetype) case \"$3\" in *.PDF) echo application/pdf;; *) echo text/plain;; esac;;\n"
                    "default) [ \"$3\" = application/pdf ] && echo khtest-viewer.desktop;;\n"
                    "esac\nexit 0\n");
        // The arguments go to a .part file that is renamed at the end, so viewerArguments never
        // reads a half-written list.
        writeScript(viewer, "for a in \"$@\"; do echo \"$a\"; done > \"" + calls.toUtf8() + ".part\"\n"
                            "mv \"" + calls.toUtf8() + ".part\" \"" + calls.toUtf8() + "\"\n");
        // An entry in a subdirectory has an id joined by a dash: khtest/viewer.desktop is known as
        // khtest-viewer.desktop, the name the script above prints.
        QFile entry(tmp.filePath("share/applications/khtest/viewer.desktop"));
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        // The second group has an Exec line of its own. A reader that ignores the groups and takes
        // the last Exec would come back with falsch.
        entry.write("[Desktop Entry]\nType=Application\nName=Viewer\n"
                    "Exec=" + viewer.toUtf8() + " --seite 1 %f\n"
                    "[Desktop Action neu]\nExec=falsch %f\n");
        entry.close();
        for (const QString& f : {pdf, txt}) {
            QFile doc(f);
            EXPECT_TRUE(doc.open(QIODevice::WriteOnly));
        }
        // The script directory goes in front to hide an installed xdg-mime; the old path stays
        // behind it because the viewer script needs mv.
        path = std::make_unique<ScopedEnv>("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
        dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", tmp.filePath("share").toUtf8());
    }

    // The viewer is a process of its own, so its file is awaited for up to ten seconds. If it
    // never comes, the list is empty and the comparison fails instead of hanging.
    QStringList viewerArguments() const
    {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(calls) && timer.elapsed() < 10000)
            QThread::msleep(20);
        QFile f(calls);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// The URL handler is called by the name of its slot, so the class needs Q_OBJECT and the moc
// include at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

const QString NoProgram = QString::fromUtf8("Für den angegebenen Dateitypen ist kein ausführbares Programm verfügbar.");

} // namespace

TEST(DesktopProgram, RegisteredProgramOrErrorBox)
{
    FakeDesktop desktop;
    OkPrompts prompts;

    EXPECT_EQ(GetExecutable(desktop.pdf), desktop.viewer);
    // the name asked for may differ in case from the file on disk
    EXPECT_EQ(GetExecutable(desktop.tmp.filePath("lieferschein 12.pdf")), desktop.viewer);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Three failures in turn: no program for the type, no such file, no such directory. Each gives
    // an empty result and one box, and in the last case the box names the directory, not the file.
    EXPECT_EQ(GetExecutable(desktop.txt), QString());
    EXPECT_EQ(GetExecutable(desktop.tmp.filePath("fehlt.pdf")), QString());
    EXPECT_EQ(GetExecutable(desktop.tmp.filePath("nirgends/fehlt.pdf")), QString());
    EXPECT_EQ(prompts.shown,
              (QStringList{NoProgram,
                           "Die angegebene Datei \"" + desktop.tmp.filePath("fehlt.pdf")
                               + "\" konnte nicht gefunden werden.",
                           "Der angegebene Pfad \"" + desktop.tmp.filePath("nirgends")
                               + "\" konnte nicht gefunden werden."}));
}

TEST(DesktopProgram, WithoutXdgMimeNoProgramIsRegistered)
{
    QTemporaryDir tmp;
    QFile doc(tmp.filePath("a.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    // The directory leer is never created and PATH is replaced as a whole, so xdg-mime can't be
    // found anywhere.
    ScopedEnv path("PATH", tmp.filePath("leer").toUtf8());
    OkPrompts prompts;
    EXPECT_EQ(GetExecutable(doc.fileName()), QString());
    EXPECT_EQ(prompts.shown, QStringList{NoProgram});
}

TEST(DesktopProgram, OpenDokumentStartsTheRegisteredProgram)
{
    FakeDesktop desktop;
    OkPrompts prompts;
    OpenDokument(desktop.tmp.filePath("lieferschein 12.pdf"));
    // The fixed arguments of the Exec line keep their order and %f becomes the document. The name
    // arrives in its spelling on disk and, despite the space, as one argument.
    EXPECT_EQ(desktop.viewerArguments(), (QStringList{"--seite", "1", desktop.pdf}));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // no registered program: the desktop's opener gets the document, no box
    UrlCatcher catcher;
    // The handler points to catcher and applies to the whole process, so it is unset before
    // catcher goes out of scope.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    OpenDokument(desktop.txt);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(desktop.txt)});
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST(DesktopProgram, OpenDokumentReportsAProgramThatWillNotStart)
{
    FakeDesktop desktop;
    OkPrompts prompts;
    // The desktop entry still names the viewer, but the script is gone. This failure is thrown as
    // a TaggedError, whereas a missing document brings up a box.
    QFile::remove(desktop.viewer);
    try {
        OpenDokument(desktop.pdf);
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_EQ(e.message(), "HP-(001) kein Programm gefunden");
    }
}

#include "DesktopProgramTest.moc"
