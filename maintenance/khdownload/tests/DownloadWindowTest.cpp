// KHDOWNLOAD's windows as the program builds them, against a local TLS
// server; only the message boxes are recorded.

#include "TlsServer.h"

#include "maintenance/khdownload/ui/TForm2.h"
#include "maintenance/khdownload/ui/TKHDownload.h"

#include "core/app/TDM_DB.h"
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/RecordingPrompts.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khdownload;
using kh::khdownload::test::readFile;
using kh::khdownload::test::writeFile;
using kh::khdownload::test::TlsServer;

namespace {

// A test writes the settings and the server files first, then calls start() and works the real
// widgets with mouse clicks. The download window is modal, so whatever should happen inside it has
// to be arranged before the click that opens it.
class DownloadWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TlsServer>(serverRoot.path(), QStringLiteral("qa4926"), QStringLiteral("rim3471"));
        ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        dir = QDir(program.path());
    }
    void TearDown() override
    {
        // The window was built on *dm and has to go first. The same order holds wherever a test
        // closes the window itself.
        window.reset();
        dm.reset();
    }
    void settings(const QString& password = QStringLiteral("rim3471"))
    {
        // Both addresses come from base(), which ends in a slash, so VERSION.INI can follow
        // directly. CAFILE makes the client accept the certificate of the test server. The file
        // has to exist before start() if the window is to use these values.
        ASSERT_TRUE(writeFile(dir.filePath("KHHTTP.ini"), QStringLiteral("[Settings]\r\nini=%1VERSION.INI\r\nHTTP=%1\r\nUSER=qa4926\r\nPASS=%2\r\nCAFILE=%3\r\n")
                                                  .arg(server->base(), password, server->caFile())
                                                  .toUtf8()));
    }
    QString publish(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(writeFile(QDir(serverRoot.path()).filePath(name), bytes));
        return kh::khdownload::test::sha256(bytes);
    }
    // The reference is valid until window is reset. Before a second call in one test, reset window
    // and then dm, or the old data module would be replaced under a window that still uses it.
    TKHDownload& start()
    {
        dm = std::make_unique<TDM_DB>(program.path());
        window = createDownloadWindow(*dm);
        window->show();
        return *window;
    }
    // One string per row: check mark, file, local date, server date, size. Comparing whole rows
    // shows at once which column differs.
    QStringList rows() const
    {
        QStringList out;
        for (const Zeile& z : window->JvMD1->zeilen())
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(z.laden ? "x" : "-", z.datei, z.datumClient, z.datumServer, z.size);
        return out;
    }
    QColor colour(int row) const
    {
        return window->JvMD1->data(window->JvMD1->index(row, ModulListe::Datei), Qt::BackgroundRole).value<QBrush>().color();
    }
    // A mouse click on the check box of a row's "Laden" cell.
    void clickCheck(int row)
    {
        // The row has to be scrolled into view first, since a click outside the viewport would
        // miss it. The style is then asked where it draws the check box; HasCheckIndicator tells
        // it that the cell has one. This goes through the view's own mouse handling and not
        // through the model.
        QTableView* grid = window->Grid;
        const QModelIndex index = window->JvMD1->index(row, ModulListe::Laden);
        grid->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Runs f inside the download window once its run has ended, then closes it.
    void whenRunEnded(std::function<void(TForm2&)> f)
    {
        // Call this before the click that starts the download: that click does not return until
        // the modal window is closed. For the same reason f may capture locals of the test by
        // reference.
        kh::test::whenModal<TForm2>([f](TForm2& w) {
            // The timer belongs to the window and is deleted with it. f is captured by value,
            // because the parameter of whenRunEnded is long gone when the timer fires.
            auto* poll = new QTimer(&w);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, &w, [poll, &w, f] {
                // Button2 is enabled once a run has finished or was cancelled. After an error it
                // stays disabled and Button1 is enabled; as Button1 can also be enabled during a
                // transfer, it only counts together with an error text.
                if (!w.Button2->isEnabled() && !(w.Button1->isEnabled() && !w.ergebnis().fehler.isEmpty()))
                    return;
                // Stopped before f runs, so that events handled inside f cannot call it a second
                // time.
                poll->stop();
                f(w);
                w.close();
            });
            poll->start();
        });
    }

    QTemporaryDir serverRoot;
    QTemporaryDir program;
    QDir dir;
    std::unique_ptr<TlsServer> server;
    std::unique_ptr<TDM_DB> dm;
    std::unique_ptr<TKHDownload> window;
    // Takes the place of the real message boxes. The texts add up during a test, so clear them
    // before checking the messages of a new step.
    kh::test::RecordingPrompts prompts;
};

} // namespace

TEST_F(DownloadWindow, StartWritesMissingSettingsAndAFailingDescriptionFileIsReported)
{
    // No KHHTTP.ini has been written here, so the start has to create it and then work with its
    // values.
    TKHDownload& w = start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KISTENHOF - Downloadmanager"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("KHHTTP.ini")));
    EXPECT_EQ(w.einstellungen().user, QStringLiteral("qa4926"));
    EXPECT_TRUE(w.btnVerbinden->isEnabled());
    // Before the first connection there is no list, so only connecting is possible.
    EXPECT_FALSE(w.Button_Download->isEnabled());
    EXPECT_FALSE(w.CB1->isEnabled());
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('|').toStdString();
    window.reset();
    dm.reset();

    // Refused credentials: the message once, an empty list.
    settings(QStringLiteral("falsch"));
    TKHDownload& again = start();
    // The click returns after the description file was tried, so the message can be checked
    // directly.
    QTest::mouseClick(again.btnVerbinden, Qt::LeftButton);
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_TRUE(prompts.texts.first().startsWith(QStringLiteral("DL-(100) "))) << prompts.texts.first().toStdString();
    EXPECT_TRUE(prompts.texts.first().contains(QStringLiteral("401")));
    EXPECT_EQ(again.JvMD1->rowCount(), 0);
    // The check box is enabled after the attempt even though it failed and the list is empty.
    EXPECT_TRUE(again.CB1->isEnabled());
}

TEST_F(DownloadWindow, ListColoursSelectionAndAnUpdateRun)
{
    settings();
    ASSERT_TRUE(kh::khdownload::test::writeZip(QDir(serverRoot.path()).filePath("KHNEU.ZIP"),
                               QJsonArray{QJsonObject{{"name", "khneu"}, {"data", "programm"}, {"mode", 0100755}}}));
    const QString zipSum = kh::khdownload::test::sha256(readFile(QDir(serverRoot.path()).filePath("KHNEU.ZIP")));
    // 1536 / 1024 = 1.5, shown as 1,5 KB in the list.
    const QString mainSum = publish("KISTENHOF2000.ZIP", QByteArray(1536, 'k'));
    const QString infoSum = publish("INFO.TXT", QByteArray(500, 'i'));
    publish("KHWEG.ZIP", "weg");
    // Only the size query for this file fails, while the file itself exists and its checksum is
    // right. The row stays in the list but counts as not on the server.
    server->configure(QJsonObject{{"head_status", QJsonObject{{"KHWEG.ZIP", 500}}}});
    // Written after the other files because it carries their checksums. The rows keep this order,
    // first PROGS and then UPDATE, and the row numbers used below rely on it.
    publish("VERSION.INI", QStringLiteral("[PROGS]\r\n1=KISTENHOF2000.ZIP,01.02.2026,%1\r\n2=KHNEU.ZIP,01.02.2026,%2\r\n"
                                          "3=KHWEG.ZIP,01.02.2026,%3\r\n[UPDATE]\r\n1=INFO.TXT,10.01.2026,%4\r\n")
                               .arg(mainSum, zipSum, kh::khdownload::test::sha256("weg"), infoSum)
                               .toLatin1());
    // The main program here is a copy of sleep, so it can be started.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    // The date of this file is what the KISTENHOF2000.ZIP row shows as the local date. The copy
    // also serves further down as the running program.
    ASSERT_TRUE(QFile::copy(sleep, dir.filePath("Kistenhof2000")));
    {
        QFile main(dir.filePath("Kistenhof2000"));
        ASSERT_TRUE(main.open(QIODevice::ReadWrite));
        // The first of March is later than the server's first of February, which makes the local
        // file the newer one. The file is open because setFileTime works on an open file.
        ASSERT_TRUE(main.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(writeFile(dir.filePath("INFO.TXT"), "alt", QDate(2025, 1, 1)));

    TKHDownload& w = start();
    QTest::mouseClick(w.btnVerbinden, Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('|').toStdString();
    EXPECT_EQ(rows(), (QStringList{
                          "-|KISTENHOF2000.ZIP|01.03.2026|01.02.2026|1,5 KB",
                          QStringLiteral("-|KHNEU.ZIP|fehlt|01.02.2026|%1 Byte").arg(QFileInfo(QDir(serverRoot.path()).filePath("KHNEU.ZIP")).size()),
                          "-|KHWEG.ZIP|fehlt|01.02.2026|0,00 MB",
                          "-|INFO.TXT|01.01.2025|10.01.2026|500 Byte",
                      }));
    // Row 0 is newer locally, row 1 is missing locally, row 2 is not available on the server and
    // row 3 is older locally. Row 2 is missing locally as well, so yellow takes precedence over
    // red.
    EXPECT_EQ(colour(0), QColor(0, 255, 0));
    EXPECT_EQ(colour(1), QColor(Qt::red));
    EXPECT_EQ(colour(2), QColor(Qt::yellow));
    EXPECT_EQ(colour(3), QColor(Qt::white));
    // With a list loaded, connecting is locked until a successful run has emptied the list.
    EXPECT_FALSE(w.btnVerbinden->isEnabled());
    EXPECT_TRUE(w.CB1->isEnabled());

    // "Alle auswählen" passes over the row that is not on the server; a click does too.
    QTest::mouseClick(w.CB1, Qt::LeftButton, {}, QPoint(4, w.CB1->height() / 2));
    // Every selected row begins with "x|", so the count is the number of selected rows: all four
    // but KHWEG.ZIP.
    EXPECT_EQ(rows().join(' ').count(QStringLiteral("x|")), 3);
    EXPECT_FALSE(w.JvMD1->zeilen()[2].laden);
    EXPECT_TRUE(w.Button_Download->isEnabled());
    QTest::mouseClick(w.CB1, Qt::LeftButton, {}, QPoint(4, w.CB1->height() / 2));
    EXPECT_FALSE(w.Button_Download->isEnabled());
    // Clicking the only unavailable row must neither select it nor enable the download.
    clickCheck(2);
    EXPECT_FALSE(w.JvMD1->zeilen()[2].laden);
    EXPECT_FALSE(w.Button_Download->isEnabled());
    // Leaves the main program out, so the run below installs KHNEU.ZIP and INFO.TXT only.
    clickCheck(1);
    clickCheck(3);
    EXPECT_TRUE(w.Button_Download->isEnabled());

    // The main program of this directory running: refused, nothing fetched.
    QProcess running;
    running.start(dir.filePath("Kistenhof2000"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    QTest::mouseClick(w.Button_Download, Qt::LeftButton);
    // The process is ended before the checks, so a failing one cannot leave it behind, and the
    // next click on the button is not refused again.
    running.kill();
    running.waitForFinished();
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Bitte erst bei allen Benutzern Kistenhof schließen")});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("khneu")));

    // The refusal above is still recorded; without clearing it the check for an undisturbed run
    // would fail.
    prompts.texts.clear();
    QStringList afterRun;
    whenRunEnded([&](TForm2& f) {
        afterRun << f.windowTitle() << f.Status->text() << f.Speedstatus->text() << (f.Button1->isEnabled() ? "1" : "-")
                 << QString::number(f.Progress_all->maximum());
    });
    QTest::mouseClick(w.Button_Download, Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('|').toStdString();
    // Only the two selected files count towards the maximum of the bar: the archive as it lies on
    // the server plus the 500 bytes of INFO.TXT.
    const qint64 total = QFileInfo(QDir(serverRoot.path()).filePath("KHNEU.ZIP")).size() + 500;
    EXPECT_EQ(afterRun, (QStringList{"Download Fertig.", "Fertig", "Fertig", "-", QString::number(total)}));
    EXPECT_EQ(readFile(dir.filePath("khneu")), QByteArray("programm"));
    EXPECT_EQ(readFile(dir.filePath("INFO.TXT")), QByteArray(500, 'i'));
    EXPECT_EQ(w.PageControl->currentWidget(), w.TS_Protokoll);
    const QStringList memo = w.Memo_protokoll->toPlainText().split('\n');
    // DownloadVerzeichnis ends with a separator, so the file name follows directly.
    EXPECT_TRUE(memo.contains(dm->DownloadVerzeichnis + "KHNEU.ZIP wurde entpackt.")) << memo.join('|').toStdString();
    EXPECT_TRUE(memo.contains(dm->DownloadVerzeichnis + "INFO.TXT wurde ins Kistenhof2000 Verzeichnis kopiert."));
    // After a successful run the list is emptied and connecting is possible again, so the next
    // download starts from a fresh description file. The failing run in the last test keeps its
    // list instead.
    EXPECT_EQ(w.JvMD1->rowCount(), 0);
    EXPECT_TRUE(w.btnVerbinden->isEnabled());
    EXPECT_FALSE(w.Button_Download->isEnabled());
}

TEST_F(DownloadWindow, CancelStopsTheTransferAndClosingRemovesThePartialFile)
{
    settings();
    const QString sum = publish("GROSS.BIN", QByteArray(512 * 1024, 'g'));
    server->configure(QJsonObject{{"slow", QJsonArray{"GROSS.BIN"}}});
    publish("VERSION.INI", QStringLiteral("[UPDATE]\r\n1=GROSS.BIN,01.02.2026,%1\r\n").arg(sum).toLatin1());
    TKHDownload& w = start();
    QTest::mouseClick(w.btnVerbinden, Qt::LeftButton);
    clickCheck(0);
    ASSERT_TRUE(w.Button_Download->isEnabled());

    const QString part = dm->DownloadVerzeichnis + "GROSS.BIN.part";
    // Noted from inside the window, since closing it removes the file and a check after the click
    // would come too late.
    bool partWhileOpen = false;
    // whenRunEnded does not fit here because the test has to act twice: cancel during the
    // transfer, then close by button once the run has stopped.
    kh::test::whenModal<TForm2>([&](TForm2& f) {
        auto* poll = new QTimer(&f);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &f, [&, poll] {
            // The title shows that the transfer has really begun. The question about abgebrochen()
            // keeps later ticks from pressing the button again while the run is still stopping.
            if (f.windowTitle().startsWith(QStringLiteral("Download läuft")) && f.Button1->isEnabled() && !f.abgebrochen()) {
                QTest::mouseClick(f.Button1, Qt::LeftButton);
                return;
            }
            if (!f.Button2->isEnabled())
                return;
            poll->stop();
            partWhileOpen = QFileInfo::exists(part);
            // Closes the window with its own button, which ends the modal loop and lets the click
            // below return.
            QTest::mouseClick(f.Button2, Qt::LeftButton);
        });
        poll->start();
    });
    QTest::mouseClick(w.Button_Download, Qt::LeftButton);
    EXPECT_TRUE(partWhileOpen);
    // Neither the partial file, nor a finished download, nor an installed file may remain.
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("GROSS.BIN")));
    EXPECT_FALSE(QFileInfo::exists(dm->DownloadVerzeichnis + "GROSS.BIN"));
}

TEST_F(DownloadWindow, AFailingTransferEndsTheRunAndKeepsTheList)
{
    settings();
    const QString eins = publish("EINS.TXT", "eins");
    const QString zwei = publish("ZWEI.TXT", "zwei");
    publish("VERSION.INI", QStringLiteral("[UPDATE]\r\n1=EINS.TXT,01.02.2026,%1\r\n2=ZWEI.TXT,01.02.2026,%2\r\n").arg(eins, zwei).toLatin1());
    TKHDownload& w = start();
    QTest::mouseClick(w.btnVerbinden, Qt::LeftButton);
    QTest::mouseClick(w.CB1, Qt::LeftButton, {}, QPoint(4, w.CB1->height() / 2));
    ASSERT_TRUE(w.Button_Download->isEnabled());
    // The second file is gone from the server by the time the update starts.
    ASSERT_TRUE(QFile::remove(QDir(serverRoot.path()).filePath("ZWEI.TXT")));

    QStringList state;
    // Records which of the two buttons is usable when the run has ended; the "1" and "-" expected
    // below mean that it ended with an error.
    whenRunEnded([&](TForm2& f) { state << (f.Button1->isEnabled() ? "1" : "-") << (f.Button2->isEnabled() ? "2" : "-"); });
    QTest::mouseClick(w.Button_Download, Qt::LeftButton);
    EXPECT_EQ(state, (QStringList{"1", "-"}));
    ASSERT_EQ(prompts.texts.size(), 1);
    // The same prefix that download() puts into its error, here followed by the HTTP status. The
    // failed connection in the first test uses DL-(100) instead.
    EXPECT_TRUE(prompts.texts.first().startsWith(QStringLiteral("DL-(200) "))) << prompts.texts.first().toStdString();
    EXPECT_TRUE(prompts.texts.first().contains(QStringLiteral("404")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("EINS.TXT"))) << "sizes are asked before anything is fetched";
    // The list stays as it was and connecting stays locked, unlike after a successful run.
    EXPECT_EQ(w.JvMD1->rowCount(), 2);
    EXPECT_FALSE(w.btnVerbinden->isEnabled());
}
