// The small windows of the main program opened from the menu, on both
// engines: system information (server types, file dates, version check,
// deleting every record lock while another user holds one, the analysis),
// the error journal (mail through the composer hook, print layout, a line
// appended while it is open survives), the about box and the web
// information, and the external programs with their exact arguments and
// one list for every tenant.
#include "core/app/ErrorLog.h"
#include "core/app/TenantRegister.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/report/Report.h"
#include "core/report/ReportFileOutput.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/MakerContact.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_ExtProg.h"
#include "core/ui/TFrm_Fehlerjournal.h"
#include "core/ui/TFrm_Info.h"
#include "core/ui/TFrm_System.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "core/ui/Tfrm_Webinfo.h"
#include "program/tests/ProgramWindowsFixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>

using namespace kh;

namespace {

// Collects the addresses handed to QDesktopServices so that no browser or mail program starts
// during the test. The handler is registered by the slot's name, "open", so renaming the slot or
// changing its QUrl parameter would break the lookup at run time, not at compile time.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Reads in binary mode, so line ends and single-byte umlauts reach the comparison unchanged. A
// file that can't be opened gives the same empty array as an empty file.
QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProgramInfoWindows : public test::ProgramWindowsTest
{
protected:
    ProgramInfoWindows() : ProgramWindowsTest({}) {}

    // The assertions here only return from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    void start(TFRM_MENUE& menu)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        logIn(menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    }

    // Opens the menu entry; steps run on the window once it shows, then it closes.
    template<class Window>
    bool oeffne(TFRM_MENUE& menu, const char* action, std::function<void(Window&)> steps)
    {
        bool gezeigt = false;
        // Armed before the trigger below, because the steps have to run while trigger() is still
        // on the stack: the result, and whatever the caller's steps captured, are read right after
        // it returns.
        QPointer<QTimer> warten = test::whenShown<Window>([&](Window& w) {
            gezeigt = true;
            // The windows fill themselves when they come to the front.
            w.activateWindow();
            // EXPECT instead of ASSERT: a fatal failure would return from the lambda before
            // close() and leave the window open.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            steps(w);
            w.close();
        });
        // The action name must be a key of ActionList1; value() gives a null pointer for an
        // unknown one.
        menu.ActionList1.value(QString::fromLatin1(action))->trigger();
        // If the window never appeared, the timer is still waiting and holds references to this
        // frame's locals, so it is removed here. If the timer is already gone, the QPointer is
        // null and the delete does nothing.
        delete warten.data();
        return gezeigt;
    }
};

} // namespace

TEST_P(ProgramInfoWindows, SystemShowsTheInstallationAndDeletesEveryRecordLock)
{
    TFRM_MENUE menu(*session);
    ASSERT_NO_FATAL_FAILURE(start(menu));
    for (const char* bediener : {"MAIER", "ZANDER"})
        test::insertRow(db(), QStringLiteral("LOCKING"),
                        {{QStringLiteral("TYP"), QStringLiteral("B")},
                         {QStringLiteral("DATEI"), QStringLiteral("BELEG")},
                         {QStringLiteral("BEDIENER"), QString::fromLatin1(bediener)},
                         {QStringLiteral("DATUM"), QDateTime::currentDateTime()}});
    // Another user holds a record lock on a row of the lock table.
    auto second = openSecondConnection(QStringLiteral("MAIER"));
    // The edit stays open on the second connection for the whole time the window is up. The button
    // must therefore clear the table while one of its rows is being edited elsewhere.
    kh::db::Table fremd(*second, QStringLiteral("LOCKING"));
    fremd.Open();
    fremd.Edit();
    // 256 files in the log directory.
    for (int i = 0; i < 256; ++i)
        QFile(dm->LogVerzeichnis + QStringLiteral("run%1.txt").arg(i)).open(QIODevice::WriteOnly);
    // Has to exist before the window opens, since the window's file list is searched for it by
    // name further down.
    QFile(dm->Benutzer.directory + QStringLiteral("ALT_Grid.gri")).open(QIODevice::WriteOnly);

    // The steps only copy values out of the window's widgets and datasets; the comparisons follow
    // after the window has closed and the foreign edit has ended.
    QHash<QString, QString> felder;
    QStringList refreshAn;
    int locksVorher = -1, locksNachher = -1, verbunden = 0;
    QString dbCheck, ini, analyse;
    QStringList dateienNachher;
    const bool gezeigt = oeffne<TFrm_System>(menu, "System", [&](TFrm_System& w) {
        for (auto it = w.Felder.cbegin(); it != w.Felder.cend(); ++it)
            felder.insert(it.key(), it.value()->text());
        dbCheck = w.MM_DBCheck->toPlainText();
        ini = w.MM_INI->toPlainText();
        verbunden = w.Qy_DBUser->RecordCount();
        // Visits each tab and notes whether refreshing is possible there. The expected list has
        // nine entries, three "aus" followed by six "an", so adding, removing or moving a tab
        // changes the result as well.
        for (int page = 0; page < w.PG1->count(); ++page) {
            w.PG1->setCurrentIndex(page);
            refreshAn << (w.SB_Refresh->isEnabled() ? "an" : "aus");
        }
        // The same dataset is counted before and after the click without being reopened here, so
        // the window itself has to bring its list up to date: 2 rows, then 0.
        locksVorher = w.Qy_Locking->RecordCount();
        w.SB_2->click();
        locksNachher = w.Qy_Locking->RecordCount();
        w.SB_Analyse->click();
        analyse = w.MM_Analyse->toPlainText();
        // Selects the file by its exact name, because the delete button works on the current row.
        // value(0) yields a null item instead of failing on an empty list when the name is not
        // found.
        w.LB_Dateien->setCurrentRow(w.LB_Dateien->row(w.LB_Dateien->findItems("ALT_Grid.gri", Qt::MatchExactly).value(0)));
        w.SB_3->click();
        for (int i = 0; i < w.LB_Dateien->count(); ++i)
            dateienNachher << w.LB_Dateien->item(i)->text();
    });
    // Ends the foreign edit before the first ASSERT, which could otherwise leave the test with the
    // edit still open.
    fremd.Cancel();
    ASSERT_TRUE(gezeigt);
    // "***" stands in a field that has no value for this installation. Local and Remote exclude
    // each other: PostgreSQL fills Remote and Internet, the other engine fills only Local.
    EXPECT_EQ(felder.value("Local"), isPostgres() ? "***" : "Local");
    EXPECT_EQ(felder.value("Remote"), isPostgres() ? "Remote" : "***");
    EXPECT_EQ(felder.value("Internet"), isPostgres() ? "AIS" : "***");
    EXPECT_EQ(felder.value("Windows-Verzeichnis"), "***");
    EXPECT_EQ(felder.value("System-Verzeichnis"), "***");
    EXPECT_EQ(felder.value("Mandant"), QStringLiteral("Obsthof Süd"));
    EXPECT_EQ(felder.value("Bediener"), SuperuserName);
    EXPECT_EQ(felder.value("Datenverzeichnis"), dm->DatenVerzeichnis);
    EXPECT_EQ(felder.value("KHPROCEDURE.SQL"), "***") << "the fixture ships no procedure script";
    EXPECT_NE(felder.value("KISTENHOF.DBS"), "***");
    EXPECT_FALSE(felder.value("RAM").isEmpty());
    EXPECT_FALSE(dbCheck.isEmpty());
    EXPECT_EQ(ini.split(u'\n').size(), 4);
    EXPECT_GE(verbunden, 1);
    EXPECT_EQ(refreshAn, (QStringList{"aus", "aus", "aus", "an", "an", "an", "an", "an", "an"}));
    EXPECT_EQ(locksVorher, 2);
    EXPECT_EQ(locksNachher, 0);
    // Counts again with a query of its own, so that an emptied list in the window alone would not
    // pass.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM LOCKING")).toInt(), 0);
    // The number is part of the compared text, so the analysis must count exactly the 256 files
    // created above; one more file in the log directory would already break the match.
    EXPECT_TRUE(analyse.contains(QStringLiteral("Logverzeichnis :              256 Dateien\nHINWEIS: Bitte löschen "
                                                "oder archivieren")))
        << analyse.toStdString();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Datei wirklich löschen?")));
    EXPECT_FALSE(dateienNachher.contains("ALT_Grid.gri"));
    EXPECT_FALSE(QFile::exists(dm->Benutzer.directory + QStringLiteral("ALT_Grid.gri")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(ProgramInfoWindows, JournalMailsPrintsAndKeepsALineAppendedWhileOpen)
{
    TFRM_MENUE menu(*session);
    ASSERT_NO_FATAL_FAILURE(start(menu));
    const QString journal = errorLogPath(dm->LogVerzeichnis);
    // Makes the window start from a missing file, which it has to treat as an empty journal.
    QFile::remove(journal);
    QList<ReportMail> mails;
    // Replaces the program-wide composer, so mails are recorded and not sent. The lambda refers to
    // the local list and therefore must be taken out again before this test ends.
    mailComposer() = [&](const ReportMail& m) { mails << m; };

    QString geladen;
    int seiten = 0;
    const bool gezeigt = oeffne<TFrm_Fehlerjournal>(menu, "Fehlerjournal", [&](TFrm_Fehlerjournal& w) {
        geladen = w.Memo1->toPlainText();
        // The window now holds unsaved text while the next line writes to the same file behind its
        // back. Saving must not overwrite that line: the file ends up with the window's text first
        // and the appended line after it.
        w.Memo1->setPlainText(QStringLiteral("geprüft"));
        ASSERT_TRUE(appendErrorLog(journal, QStringLiteral("während offen")));
        w.BB_MAIL->click();
        // The preview opens from within the click, so its watcher is armed first and deleted
        // afterwards in case no preview appeared. The pages are generated before they are counted.
        QPointer<QTimer> vorschau = test::whenShown<TFrm_Viewer>([&](TFrm_Viewer& v) {
            v.generate();
            seiten = v.pageCount();
            v.close();
        });
        w.BB_Drucken->click();
        delete vorschau.data();
    });
    // Reset ahead of the ASSERT below, which may return early and would leave the hook pointing at
    // a destroyed list.
    mailComposer() = nullptr;
    ASSERT_TRUE(gezeigt);
    EXPECT_TRUE(geladen.isEmpty()) << "a missing journal opens empty";
    // The journal is stored with one byte per character, FC for ü and E4 for ä, and with CR LF
    // line ends. The literal is split after \xfc because the following "f" is a hex digit and
    // would be read as part of the escape.
    EXPECT_EQ(lies(journal), QByteArray("gepr\xfc" "ft\r\nw\xe4hrend offen\r\n"));
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].subject, QStringLiteral("ERROR.LOG über Outlook versenden"));
    EXPECT_EQ(mails[0].attachmentDirectory, dm->LogVerzeichnis);
    EXPECT_EQ(mails[0].attachmentMask, QStringLiteral("*.LOG"));
    EXPECT_EQ(mails[0].recipients, QStringList{makerContact().supportEmail});
    EXPECT_EQ(mails[0].attachments, QStringList{journal});
    EXPECT_TRUE(mails[0].body.isEmpty());
    EXPECT_EQ(seiten, 1);

    // Erasing asks first; erased and closed, the journal is an empty file.
    const bool wieder = oeffne<TFrm_Fehlerjournal>(menu, "Fehlerjournal", [&](TFrm_Fehlerjournal& w) {
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("geprüft\nwährend offen\n"));
        w.BB_Erase->click();
        EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    });
    ASSERT_TRUE(wieder);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie das Fehlerjournal löschen?")));
    EXPECT_TRUE(QFileInfo(journal).isFile());
    EXPECT_EQ(QFileInfo(journal).size(), 0);

    // The print layout: A4 landscape, the text over as many pages as it needs.
    report::Report r;
    QString lang;
    // arg() replaces both %1 with the same number, so the last line, i = 119, reads
    // "10:00:119:Fehler Nummer 119". Finding that number in the printed text later shows that the
    // end of the journal was not cut off.
    for (int i = 0; i < 120; ++i)
        lang += QStringLiteral("01.02.2025 10:00:%1:Fehler Nummer %1/EDB/PC/u/KLEIN\n").arg(i);
    fehlerjournalReport(r, lang);
    const QString pdf = QDir(tempDir()).filePath(QStringLiteral("journal.pdf"));
    report::printPdfFile(r, pdf, false);
    QProcess info;
    // Needs the pdfinfo and pdftotext tools on the machine. If one can't be started,
    // waitForFinished() returns false and the test fails there.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString ausgabe = QString::fromUtf8(info.readAllStandardOutput());
    // The larger measure comes first, which means landscape. The pattern accepts both rounded and
    // exact sizes, such as "842 x 595" and "841.89 x 595.28".
    EXPECT_TRUE(ausgabe.contains(QRegularExpression(QStringLiteral("Page size:\\s+(841.89|842) x 595(.2\\d)? pts \\(A4\\)"))))
        << ausgabe.toStdString();
    EXPECT_FALSE(ausgabe.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << "120 lines need a second page";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString gedruckt = QString::fromUtf8(text.readAllStandardOutput());
    // The gap between the words is worked out by pdftotext from the positions on the page, so one
    // or two spaces are accepted.
    EXPECT_TRUE(gedruckt.contains(QStringLiteral("Fehlerprotokoll KISTENHOF 2000"))
                || gedruckt.contains(QStringLiteral("Fehlerprotokoll  KISTENHOF 2000")));
    EXPECT_TRUE(gedruckt.contains(QStringLiteral("Fehler Nummer 119")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(ProgramInfoWindows, ExternalProgramGetsDataDirectoryAndTenantAndEveryTenantTheSameList)
{
    // Two tenants on the same database.
    QList<TenantRecord> register_ = TenantRegisterFile(program).readAll();
    ASSERT_EQ(register_.size(), 1);
    register_[0].name = QStringLiteral("Muster GmbH");
    // The copy keeps the database settings of the first tenant; only number, name and directory
    // are changed. The directory needs its trailing slash because "DATEN/" is appended to it
    // directly.
    TenantRecord zweiter = register_[0];
    zweiter.nr = QStringLiteral("2");
    zweiter.name = QStringLiteral("Obsthof Nord");
    zweiter.verz = QDir(tempDir()).filePath(QStringLiteral("M2/"));
    QDir().mkpath(zweiter.verz);
    ASSERT_TRUE(TenantRegisterFile(program).writeAll({register_[0], zweiter}));

    // The external program writes its arguments, each ended by a NUL byte.
    const QString ausgabe = QDir(tempDir()).filePath(QStringLiteral("argv.bin"));
    const QString skript = QDir(tempDir()).filePath(QStringLiteral("waage"));
    {
        // The block closes the file before the script is made executable and started; until then
        // the text may still sit in the buffer.
        QFile f(skript);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A NUL byte can't occur inside an argument, so a name with a space such as "Muster GmbH"
        // is recognisably one argument and not two.
        f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + ausgabe + "'\n").toUtf8());
    }
    QFile::setPermissions(skript, QFile::permissions(skript) | QFile::ExeOwner);

    // The login steps name no tenant, so the number remembered here decides which one is opened: 1
    // now, 2 for the second round.
    dm->SaveLastMD(1);
    TFRM_MENUE menu(*session);
    ASSERT_NO_FATAL_FAILURE(start(menu));
    ASSERT_EQ(dm->MandantName, QStringLiteral("Muster GmbH"));
    // Starts the first program of the list and returns the arguments it received. Only the first
    // round adds the script; the second must find it already listed, which shows that the list is
    // shared between the tenants.
    const auto starten = [&](bool hinzufuegen) {
        // Without this, the second round could read the arguments left by the first.
        QFile::remove(ausgabe);
        QStringList liste;
        const bool gezeigt = oeffne<TFrm_ExtProg>(menu, "ExterneProgramme", [&](TFrm_ExtProg& w) {
            if (hinzufuegen) {
                w.programmWaehlen = [&] { return skript; };
                w.BB_Plus->click();
            }
            liste = w.programme();
            w.Lb_Programme->setCurrentRow(0);
            w.BB_Start->click();
        });
        EXPECT_TRUE(gezeigt);
        EXPECT_EQ(liste, QStringList{skript});
        // Each argument ends with a NUL, so "a\0b\0" splits into "a", "b" and an empty rest, which
        // is dropped. With no output at all, the single empty entry is dropped and the list is
        // empty.
        QList<QByteArray> argv = lies(ausgabe).split('\0');
        argv.removeLast();
        QStringList args;
        for (const QByteArray& a : argv)
            args << QString::fromUtf8(a);
        return args;
    };
    EXPECT_EQ(starten(true), (QStringList{register_[0].verz + QStringLiteral("DATEN/"), "Muster GmbH"}));

    // The other tenant: the same list, its own directory and name.
    session->UserAbmelden();
    session->CloseDatenbank();
    dm->SaveLastMD(2);
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    menu.UserAnmeldung();
    ASSERT_EQ(dm->MandantName, QStringLiteral("Obsthof Nord"));
    EXPECT_EQ(starten(false), (QStringList{zweiter.verz + QStringLiteral("DATEN/"), "Obsthof Nord"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(ProgramInfoWindows, InfoAndWebInfoOpenTheMakersAddressesAndTheNews)
{
    TFRM_MENUE menu(*session);
    ASSERT_NO_FATAL_FAILURE(start(menu));
    UrlCatcher catcher;
    // Handlers apply to the whole process, not just to this window, so they are taken back once
    // both windows have been tried.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QString version;
    const bool info = oeffne<TFrm_Info>(menu, "Info", [&](TFrm_Info& w) {
        version = w.LB_Version->text();
        // The mail picture reacts to a single click, the two links to a double click. The order of
        // the clicks fixes the indexes 0 to 2 checked below.
        QTest::mouseClick(w.Im_Email, Qt::LeftButton);
        QTest::mouseDClick(w.LL_web1, Qt::LeftButton);
        QTest::mouseDClick(w.LL_web2, Qt::LeftButton);
    });
    EXPECT_TRUE(info);
    EXPECT_EQ(version, makerContact().version);
    ASSERT_EQ(catcher.opened.size(), 3);
    EXPECT_EQ(catcher.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(catcher.opened[0].path(), makerContact().supportEmail);
    EXPECT_EQ(catcher.opened[1], QUrl(makerContact().web));
    EXPECT_EQ(catcher.opened[2], QUrl(makerContact().produktWeb));

    catcher.opened.clear();
    QString titel;
    bool escapeSchliesst = false;
    const bool web = oeffne<Tfrm_Webinfo>(menu, "Neuheiten", [&](Tfrm_Webinfo& w) {
        titel = w.windowTitle();
        w.LinkLabelLinkClick(2);
        w.LinkLabelLinkClick(4);
        QTest::keyClick(&w, Qt::Key_Escape);
        // Must be read inside the steps: oeffne() closes the window right afterwards, and then it
        // would be hidden whether Escape worked or not.
        escapeSchliesst = !w.isVisible();
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_TRUE(web);
    EXPECT_EQ(titel, QStringLiteral("KISTENHOF2000 Setup"));
    EXPECT_TRUE(escapeSchliesst);
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl(makerContact().produktWeb + QStringLiteral("/downloads/kistenhof/demo/DEMODATEN.zip")));
    EXPECT_EQ(catcher.opened[1], QUrl(makerContact().web));

    // "Neuheiten" fetches the product site's news page (here one on loopback).
    QTcpServer server;
    // No port is given, so the system picks a free one; serverPort() puts it into the address
    // below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray anfrage;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            anfrage += s->readAll();
            // A request may arrive in several pieces. The answer waits for the blank line that
            // ends the headers, so the later check sees the complete request line.
            if (!anfrage.contains("\r\n\r\n"))
                return;
            const QByteArray seite = "<html><body><h1>Version 5.1</h1><p>Neu: Fehlerjournal</p></body></html>";
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                     + QByteArray::number(seite.size()) + "\r\n\r\n" + seite);
            s->disconnectFromHost();
        });
    });
    Tfrm_Webinfo w(QStringLiteral("http://127.0.0.1:%1/kh").arg(server.serverPort()), QString(), nullptr);
    // The spy is connected before the tab change that starts the download, so the signal can't be
    // missed. Its wait() runs the event loop, which also lets the server above answer in the same
    // thread.
    QSignalSpy geladen(&w, &Tfrm_Webinfo::neuheitenGeladen);
    w.PC1->setCurrentIndex(1);
    ASSERT_TRUE(geladen.wait(20000));
    // The window appends the page name to the address it was given: ".../kh" becomes
    // "/kh/Versionsinfo.html".
    EXPECT_TRUE(anfrage.startsWith("GET /kh/Versionsinfo.html "));
    EXPECT_TRUE(w.WB_Neuheiten->toPlainText().contains(QStringLiteral("Neu: Fehlerjournal")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramInfoWindows);

#include "ProgramInfoWindowsTest.moc"
