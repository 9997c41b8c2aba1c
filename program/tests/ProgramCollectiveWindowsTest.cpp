// The collective invoice windows in the main program, built by the program's
// own wiring on both engines: the pick-list button (and F4) of the search
// field puts the chosen number into the field and moves the list to it.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/Tfrm_Pickliste.h"
#include "core/ui/PickListSearch.h"
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/TDMSAMMELEK.h"
#include "documentflow/ui/TFrm_SammelREEK.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace kh;

namespace {

class ProgramCollectiveWindows : public test::ProgramWindowsTest
{
protected:
    ProgramCollectiveWindows() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        // The tenant's pick-list files.
        QDir().mkpath(dm->SQLVerzeichnis);
        for (const char* file : {"PGD_KUNDEN.SQL", "PGD_LIEFER.SQL"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/sql/") + QLatin1String(file),
                                    dm->SQLVerzeichnis + QLatin1String(file)));
        for (qint64 nr : {10001, 10002})
            db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_SAMMELRECHNUNG) "
                                     "VALUES (?, ?, 'Kunde', 1)"),
                      {nr, QStringLiteral("K%1").arg(nr)});
        for (qint64 nr : {70001, 70002}) {
            db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (?, 'Gärtnerei')"), {nr});
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR) "
                                     "VALUES ('E', 'L', ?, ?)"),
                      {nr - 70000, nr});
        }
    }

    // Opens the menu entry of action and runs steps in its window; the
    // notices it shows on the way are closed.
    template<class Window>
    void inWindow(const QString& action, const std::function<void(Window&)>& steps)
    {
        bool seen = false;
        // Two timers: a timer does not fire again while its own slot runs the steps.
        QTimer notices;
        notices.setInterval(10);
        QObject::connect(&notices, &QTimer::timeout, [] {
            QWidget* window = QApplication::activeModalWidget();
            if (window && window->isVisible() && qobject_cast<TFrm_Hinweis*>(window))
                window->close();
        });
        notices.start();
        QTimer watcher;
        watcher.setInterval(10);
        const int level = QThread::currentThread()->loopLevel();
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // Only from the window's own loop: not while its activation still shows a notice.
            auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || seen || QThread::currentThread()->loopLevel() != level + 1)
                return;
            seen = true;
            steps(*w);
            w->close();
        });
        watcher.start();
        ASSERT_TRUE(menu->ActionList1.contains(action));
        menu->ActionList1.value(action)->trigger();
        EXPECT_TRUE(seen) << action.toStdString();
    }
    // The pick list, once it shows, takes the row whose key field holds number.
    static void pickWhenShown(const char* keyField, qint64 number)
    {
        test::whenModalWindowShows([keyField, number](QWidget& window) {
            auto* pick = qobject_cast<Tfrm_Pickliste*>(&window);
            if (!pick) {
                window.close();
                return;
            }
            pick->pickList().query().Locate(QLatin1String(keyField), number);
            pick->SB_OKClick();
        });
    }

};

} // namespace

TEST_P(ProgramCollectiveWindows, TheSearchFieldsPickListMovesToTheChosenAddress)
{
    qint64 kunde = 0;
    inWindow<TFrm_Sammelrechnung>(QStringLiteral("SammelrechnungVK"), [&](TFrm_Sammelrechnung& w) {
        w.FormActivate();
        pickWhenShown("KD_NUMMER", 10002);
        QTest::keyClick(w.Ed_Suchen, Qt::Key_F4);
        EXPECT_EQ(w.Ed_Suchen->text(), QStringLiteral("10002"));
        kunde = DMSAMMEL->Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger();
    });
    EXPECT_EQ(kunde, 10002);

    qint64 lieferant = 0;
    inWindow<TFrm_SammelREEK>(QStringLiteral("SammelrechnungEK"), [&](TFrm_SammelREEK& w) {
        w.FormActivate();
        pickWhenShown("LI_NUMMER", 70002);
        w.CE_LIEFERButton->click();
        EXPECT_EQ(w.CE_LIEFER->text(), QStringLiteral("70002"));
        lieferant = DMSAMMELEK->Tb_EKBelege.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger();
    });
    EXPECT_EQ(lieferant, 70002);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramCollectiveWindows);
