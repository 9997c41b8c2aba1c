// "Warenausgangsbeleg" on the offscreen platform: focus on "NEU" in an empty
// type, the number check, the customer deciding invoice or delivery note,
// closing an empty new invoice, the lock colours with unlock and delete
// guarded by rights and password, and the row height steps.
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/SalesEntryRules.h"
#include "documents/tests/SalesWindowFixture.h"

#include "core/app/NumberRanges.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kh;

namespace {

// The fixture stands in for the program around the window: openWindow fills the callbacks of
// VKBelegUmgebung with lambdas over the members below. Because the lambdas read those members when
// called, a test can change rights, password answer or chosen customer while the window is open
// and the next click sees it. Messages collect in prompts, log entries in protokoll, and the tests
// check both against the tables.
class SalesEntryWindow : public kh::test::SalesWindowDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so without this
        // check the insert would still run on a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The second customer has payment kind 3; under option 44 that leads to a delivery note,
        // while 10001 stays with an invoice.
        db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_PFAND, KD_NURSALDO, KD_ADRART, KD_SSPFAND, KD_ZAHLART) "
                  "VALUES (10002, 'Marktstand', ?, ?, ?, 0, 3)",
                  {false, false, true});
        openCustomers();
    }

    DocumentRulesContext ctx() const override
    {
        // Reads art at the time of the call, so a type stored by setBelegArt shows up in the next
        // context. The context only points at ranges, which the fixture keeps alive.
        DocumentRulesContext c = salesContext(art);
        c.nummernkreise = &ranges;
        return c;
    }

    void openWindow()
    {
        VKBelegUmgebung u;
        u.setBelegArt = [this](QChar t) { art = t; };
        u.userRecht = [this](int recht) { return rechte.contains(recht); };
        u.passwort = [this] { return passwortRichtig; };
        u.kundeFinden = [this](qint64 n) { return kunden->Locate(QStringLiteral("KD_NUMMER"), n); };
        // Ignores the search text and lands on gewaehlt, as if the user had picked that customer
        // from the list.
        u.sucheKunde = [this](const QString&) { return kunden->Locate(QStringLiteral("KD_NUMMER"), gewaehlt); };
        // Reads the row on which kunden stands, so a Locate through kundeFinden or sucheKunde has
        // to come first.
        u.kundenArt = [this](qint64& sammel, qint64& zahlart) {
            sammel = kunden->FieldByName(QStringLiteral("KD_SAMMELRECHNUNG")).asInteger();
            zahlart = kunden->FieldByName(QStringLiteral("KD_ZAHLART")).asInteger();
        };
        u.protokoll = [this](const QString& a, qint64 n, const QString& t) {
            protokoll << QStringLiteral("%1|%2|%3").arg(a).arg(n).arg(t);
        };
        showWindow(windowServices(), u);
    }
    qint64 count(const char* sql) { return qint64(number(QLatin1String(sql))); }

    QChar art = u'R';
    NumberRangeBounds ranges;
    QSet<int> rechte;
    bool passwortRichtig = true;
    qint64 gewaehlt = 10001;
    QStringList protokoll;
};

// With bounds 100 to 199, 500 is refused with a message naming both bounds and focus returns to
// the field; 150 leads to the question and a new record. The handlers are called directly, so the
// checks do not depend on focus events.
TEST_P(SalesEntryWindow, EmptyTypeFocusesNewAndNumberEntryChecksTheRange)
{
    ranges.read({NumberRange{"V", "R", 100, 199, 0}});
    openWindow();
    EXPECT_EQ(QApplication::focusWidget(), w->Bt_NeuerBeleg);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Verkauf/Rechnung"));

    w->Ed_Nummer->setText("500");
    w->NummerVerlassen();
    EXPECT_EQ(prompts.texts.filter("Nummer ungültig").size(), 1) << prompts.texts.join("|").toStdString();
    EXPECT_TRUE(prompts.texts.last().contains("100") && prompts.texts.last().contains("199"));
    EXPECT_EQ(QApplication::focusWidget(), w->Ed_Nummer);
    EXPECT_FALSE(m->TB_BelegVK.isEditing());

    // A free number within the range starts a new document; customer next.
    w->Ed_Nummer->setText("150");
    w->NummerVerlassen();
    EXPECT_TRUE(prompts.texts.contains("Wollen Sie einen neuen Warenausgangsbeleg erstellen?"));
    EXPECT_EQ(m->TB_BelegVK.State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), w->Ed_Kunde);
    w->Ed_Kunde->setText("10001");
    w->KundeVerlassen();
    EXPECT_EQ(m->TB_BelegVK.FieldByName("BE_ADRESSNR").asInteger(), 10001);
    // The header is already in the table once the customer field is left, without an explicit Post
    // in the test.
    EXPECT_EQ(count("SELECT COUNT(*) FROM BELEG WHERE BE_ADRESSNR = 10001"), 1);
}

TEST_P(SalesEntryWindow, UnderOption44TheCustomersPaymentKindDecidesTheType)
{
    vkOptionen = options({3, 5, 9, 44});
    const struct
    {
        qint64 kunde;
        QChar typ;
        bool meldung;
    } faelle[] = {{10001, u'R', true}, {10002, u'L', false}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.kunde);
        // Both resets matter: the window may have switched art to L in the round before, and the
        // message for 10001 left in prompts would fail the check for 10002.
        art = u'R';
        prompts.texts.clear();
        gewaehlt = fall.kunde;
        openWindow();
        w->NeuerBelegClick();
        EXPECT_EQ(prompts.texts.contains(BarzahlerMeldung), fall.meldung);
        // The customer's data are stored with the new header at once.
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = ? AND BE_ADRESSNR = ?", {QString(fall.typ), fall.kunde}),
                  1);
        EXPECT_EQ(m->TB_BelegVK.FieldByName("BE_BELEGART").asString().trimmed(), QString(fall.typ));
        EXPECT_EQ(w->windowTitle(), fall.typ == u'L' ? QStringLiteral("Verkauf/Lieferschein") : QStringLiteral("Verkauf/Rechnung"));
        // The window works on the module's tables, so it is destroyed before the module. The next
        // round opens both again over the documents already stored.
        w.reset();
        m.reset();
    }
}

TEST_P(SalesEntryWindow, ClosingAnEmptyNewInvoiceWritesOneNullDocumentRow)
{
    openWindow();
    w->NeuerBelegClick();
    ASSERT_EQ(m->TB_BelegVK.State(), kh::db::DataSetState::Insert);
    // Read before closing, because the cancelled record is gone afterwards and the log entry must
    // carry its number.
    const qint64 nummer = m->TB_BelegVK.FieldByName("BE_NUMMER").asInteger();
    w->close();
    EXPECT_TRUE(prompts.texts.contains("Beleg in Bearbeitung - Abbruch ?"));
    // Comparing the whole list proves there is exactly one log entry; the BELEG table itself stays
    // empty.
    EXPECT_EQ(protokoll, QStringList{QStringLiteral("NULLBELEG|%1|VK-Beleg abgebrochen, NULL-Beleg").arg(nummer)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM BELEG"), 0);
}

TEST_P(SalesEntryWindow, HandedOverDocumentIsRedUntilRight2AndPasswordAndDeletionIsGuarded)
{
    auto vorher = makeModule(QStringLiteral("R"));
    newDocument(*vorher);
    vorher.reset();
    // Set by SQL after the first module is gone, so the window meets the flag on opening and
    // starts out locked.
    db().exec("UPDATE BELEG SET BE_GDI = ?", {true});
    openWindow();
    EXPECT_EQ(w->BPanel->property("sperrfarbe").toString(), QStringLiteral("red"));
    EXPECT_FALSE(w->NAV_Warenverkauf->button(DBNavigator::Delete)->isVisibleTo(w.get()));
    EXPECT_FALSE(w->BB_Zahlung->isEnabled());

    // Without right 2, or with a wrong password, it stays locked.
    w->StatusDoppelklick();
    EXPECT_EQ(w->BPanel->property("sperrfarbe").toString(), QStringLiteral("red"));
    // Each step changes one condition: first no right with a good password, then right 2 with a
    // wrong one, then both, and only the last turns red into lime.
    rechte = {2};
    passwortRichtig = false;
    w->StatusDoppelklick();
    EXPECT_EQ(w->BPanel->property("sperrfarbe").toString(), QStringLiteral("red"));
    passwortRichtig = true;
    w->StatusDoppelklick();
    EXPECT_EQ(w->BPanel->property("sperrfarbe").toString(), QStringLiteral("lime"));

    // Deleting needs right 1 and the password; the module's own rules follow.
    db().exec("UPDATE BELEG SET BE_GDI = ?", {false});
    // The SQL update bypasses the open table; Refresh brings the cleared flag into the current
    // record before deletion is tried.
    m->TB_BelegVK.Refresh();
    // Right 2 is dropped here, so unlocking rights cannot help with deletion, which asks for right
    // 1.
    rechte = {};
    EXPECT_FALSE(w->BelegLoeschen());
    rechte = {1};
    passwortRichtig = false;
    EXPECT_FALSE(w->BelegLoeschen());
    EXPECT_EQ(count("SELECT COUNT(*) FROM BELEG"), 1);
    passwortRichtig = true;
    EXPECT_TRUE(w->BelegLoeschen());
    EXPECT_EQ(count("SELECT COUNT(*) FROM BELEG"), 0);
}

TEST_P(SalesEntryWindow, RowHeightMenuStepsTheLineGrid)
{
    openWindow();
    QAction* hoehe = w->Menue.value(QStringLiteral("Zeilenhöhe"));
    // value() gives a null pointer for an unknown caption, so the test stops here rather than
    // triggering it.
    ASSERT_TRUE(hoehe);
    QList<int> folge;
    for (int i = 0; i < 3; ++i) {
        hoehe->trigger();
        folge << w->DBG_Belegpos->verticalHeader()->defaultSectionSize();
    }
    // The height goes up in steps of 17 and wraps after the third: 34, 51, then back to 17.
    EXPECT_EQ(folge, (QList<int>{34, 51, 17}));
}

TEST_P(SalesEntryWindow, EnteringTheLineGridStoresTheHeaderAndStartsALine)
{
    openWindow();
    EXPECT_EQ(w->DBG_Belegpos->objectName(), QStringLiteral("DGR_Belegpos"));
    w->NeuerBelegClick();
    w->Ed_Kunde->setText("10001");
    w->KundeVerlassen();
    w->DBG_Belegpos->setFocus();
    // Runs the event loop briefly so that work queued by the focus change is done before the
    // checks.
    QTest::qWait(5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BELEG WHERE BE_ADRESSNR = 10001"), 1);
    EXPECT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Insert);
    // Leaving the grid drops the untouched new line.
    w->Ed_Nummer->setFocus();
    QTest::qWait(5);
    EXPECT_FALSE(m->Tb_BelegPosVK.isEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM BELEGPOS"), 0);
}

// TEST_P only defines the cases; this instantiation supplies the parameters they run with.
KH_INSTANTIATE_DB_TEST(SalesEntryWindow);

} // namespace
