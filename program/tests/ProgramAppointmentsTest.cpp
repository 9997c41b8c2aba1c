// Appointments in the main program, on both engines: the reminder at login
// follows general option 29 and shows only the user's open appointments,
// the menu entry "Termine" opens the list with its views, "Neuen Termin"
// works on the list's own query, and a user without single right 1 deletes
// nothing.
#include "core/app/Users.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_NotizNeu.h"
#include "core/ui/TFrm_Termin.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "program/tests/ProgramWindowsFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTest>

using namespace kh;

namespace {

// Seeds a clerk and five notes, then drives the login and the appointment list as that clerk. The
// set-up supplies the rows, neuAnmelden() performs a login and reports whether a reminder came up,
// and betreffe() turns a query into a list of subjects that the tests compare. Windows are handled
// by watchers armed before the call that shows them. Such a watcher may find no window at all, so
// it is deleted afterwards.
class ProgramAppointments : public test::ProgramWindowsTest
{
protected:
    ProgramAppointments() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or fatal failure in the base set-up ends just that call, so it is asked for here
        // before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A clerk with single right 16 (new appointments) but not right 1.
        QString rechte(20, u'0');
        // Rights count from one, the string from zero: right 16 is index 15, and index 0, right 1,
        // stays '0'.
        rechte[15] = u'1';
        test::insertRow(db(), QStringLiteral("USERTABLE"),
                        {{QStringLiteral("US_BEDNR"), QStringLiteral("2")},
                         {QStringLiteral("US_BEDNAME"), QStringLiteral("KLEIN")},
                         {QStringLiteral("US_NAME"), QStringLiteral("Klein, Eva")},
                         {QStringLiteral("US_STATUS"), 0},
                         {QStringLiteral("US_RECHTE"), QString()},
                         {QStringLiteral("US_EINSTELLUNGEN"), rechte}});
        // Follows the insert, which leaves the password out and provides the row for this user
        // name.
        setUserPassword(db(), QStringLiteral("KLEIN"), QStringLiteral("Geheim-2"));

        const QDate heute = QDate::currentDate();
        struct Zeile { const char* betreff; const char* art; const char* user; QDate datum; bool erledigt; };
        // Each further row differs from "meins heute" in one column: date, done flag, user or
        // kind. A filter that ignores one of them therefore lets a known subject through.
        const Zeile zeilen[] = {
            {"meins heute", "T", "KLEIN", heute, false},
            {"meins frueher", "T", "KLEIN", heute.addDays(-3), false},
            {"meins erledigt", "T", "KLEIN", heute, true},
            {"fremd heute", "T", "MAIER", heute, false},
            {"notiz", "N", "KLEIN", heute, false},
        };
        for (const Zeile& z : zeilen)
            test::insertRow(db(), QStringLiteral("NOTIZEN"),
                            {{QStringLiteral("NO_BETREFF"), QString::fromLatin1(z.betreff)},
                             {QStringLiteral("NO_ART"), QString::fromLatin1(z.art)},
                             {QStringLiteral("NO_USERID"), QString::fromLatin1(z.user)},
                             {QStringLiteral("NO_USER"), QStringLiteral("MAIER")},
                             {QStringLiteral("NO_TERMINDAT"), z.datum},
                             {QStringLiteral("NO_ERLEDIGT"), z.erledigt}});
    }

    void setOption29(bool on)
    {
        // Padding to 100 characters makes sure index 28, which is option 29, exists even when the
        // stored text is shorter or empty. The other options keep their values.
        QString st = db().selectValue(QStringLiteral("SELECT PA_ST FROM PARAMETER")).toString().leftJustified(100, u'0');
        st[28] = on ? u'1' : u'0';
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_ST = ?"), {st});
    }

    // Logs KLEIN in again; the subjects and caption of a reminder that came up.
    struct Erinnerung
    {
        // Stays false when the login brings up no reminder.
        bool gezeigt = false;
        QString titel;
        QStringList betreffe;
    };
    Erinnerung neuAnmelden(TFRM_MENUE& menu)
    {
        // A test's first call may find no connection. Otherwise the user is logged off first,
        // while the database is still open.
        if (dm->Connected()) {
            session->UserAbmelden();
            session->CloseDatenbank();
        }
        Erinnerung e;
        // Held through a QPointer, which turns null by itself if the timer is gone by the time it
        // is deleted below.
        QPointer<QTimer> warten = test::whenShown<TFrm_Termin>([&](TFrm_Termin& w) {
            e.gezeigt = true;
            e.titel = w.windowTitle();
            e.betreffe = betreffe(*w.Qy_Termine);
            w.close();
        });
        test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, QStringLiteral("KLEIN"), QStringLiteral("Geheim-2")); });
        menu.UserAnmeldung();
        // The handler refers to the local e. Left waiting, it would fire on the next appointment
        // window, after e has gone. Deleting a null pointer does nothing.
        delete warten.data();
        return e;
    }

    // Walks the query from its first row and leaves the cursor at the end, so a caller that needs
    // a certain row has to locate it afterwards.
    static QStringList betreffe(kh::db::DataSet& q)
    {
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << q.FieldByName(QStringLiteral("NO_BETREFF")).asString();
        return l;
    }
};

} // namespace

// Three logins with one menu: option off, option on with open appointments, option on with none
// left.
TEST_P(ProgramAppointments, ReminderAtLoginFollowsOption29AndShowsOnlyOpenOwnAppointments)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    Erinnerung e = neuAnmelden(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    EXPECT_FALSE(e.gezeigt) << "option 29 is off";

    setOption29(true);
    e = neuAnmelden(menu);
    ASSERT_TRUE(e.gezeigt);
    EXPECT_EQ(e.titel, QStringLiteral("Termine für User: KLEIN"));
    // Newest date first. The finished one, the other user's and the plain note are left out.
    EXPECT_EQ(e.betreffe, (QStringList{"meins heute", "meins frueher"}));

    // Nothing open any more: no window at login.
    db().exec(QStringLiteral("UPDATE NOTIZEN SET NO_ERLEDIGT = ? WHERE NO_USERID = 'KLEIN'"), {true});
    // Option 29 is still on, so it is the empty list that keeps the window away.
    e = neuAnmelden(menu);
    EXPECT_FALSE(e.gezeigt);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(ProgramAppointments, TheMenuListShowsTheViewsAndDeletesNothingWithoutRight1)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    neuAnmelden(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    // Texts listed in nein are answered with no. If the new appointment were stored, the row count
    // at the end would no longer be five.
    prompts.nein << QStringLiteral("Termin speichern ?");

    QString titel;
    QList<QStringList> ansichten;
    int zeilenVorher = 0;
    bool neuAufListe = false;
    QPointer<QTimer> warten = test::whenShown<TFrm_Termin>([&](TFrm_Termin& w) {
        titel = w.windowTitle();
        // The list opens its query when it comes to the front.
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(w.Qy_Termine->Active());
        // Collects the subjects of each view in the order of the filter box, so the index in
        // ansichten is the index of the filter.
        for (int i = 0; i < w.cb_Filter->count(); ++i) {
            w.cb_Filter->setCurrentIndex(i);
            ansichten << betreffe(*w.Qy_Termine);
        }
        // A clerk without right 1 presses delete on "fremd heute".
        w.cb_Filter->setCurrentIndex(3);
        // Noted before the deletion is tried, to show that the row to be deleted was among the
        // three listed.
        zeilenVorher = w.Qy_Termine->RecordCount();
        w.Qy_Termine->Locate(QStringLiteral("NO_BETREFF"), QStringLiteral("fremd heute"));
        w.DBNavigator1->click(DBNavigator::Delete);

        // "Neuen Termin" works on the list's own query.
        QPointer<QTimer> neu = test::whenShown<TFrm_NotizNeu>([&](TFrm_NotizNeu& n) {
            // Compares addresses: the entry window must edit the list's query object itself, not
            // another query over the same table.
            neuAufListe = &n.Notizen() == w.Qy_Termine.get();
            n.reject();
        });
        w.SB_neu->click();
        delete neu.data();
        w.close();
    });
    menu.ActionList1.value(QStringLiteral("AcTermine"))->trigger();
    delete warten.data();

    EXPECT_EQ(titel, QStringLiteral("Termine"));
    // Fatal, because the lines below index up to 3.
    ASSERT_EQ(ansichten.size(), 4);
    EXPECT_EQ(ansichten[0], (QStringList{"meins heute", "meins frueher"}));
    // Five seeded rows less the plain note. Three of them share today's date, so their order is
    // left open and just the older one is expected last.
    EXPECT_EQ(ansichten[1].size(), 4);
    EXPECT_TRUE(ansichten[1].contains("meins erledigt") && ansichten[1].contains("fremd heute"));
    EXPECT_EQ(ansichten[1].last(), QStringLiteral("meins frueher"));
    // Sorted copies, since rows of the same day may come in a different order on each engine.
    QStringList heuteMeine = ansichten[2], heuteAlle = ansichten[3];
    heuteMeine.sort();
    heuteAlle.sort();
    EXPECT_EQ(heuteMeine, (QStringList{"meins erledigt", "meins heute"}));
    EXPECT_EQ(heuteAlle, (QStringList{"fremd heute", "meins erledigt", "meins heute"}));
    EXPECT_EQ(zeilenVorher, 3);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Sie haben nicht genügend Rechte")));
    // Still the five seeded rows: none deleted, none added by the rejected window.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM NOTIZEN")).toInt(), 5);
    EXPECT_TRUE(neuAufListe);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramAppointments);
