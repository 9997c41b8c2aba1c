// Two programs at once: both take over the same delivery notes, both run the
// collective invoicing for all customers, a program killed in the middle of
// a customer, and a program posting lines to notes while they are invoiced.
// Every line ends in exactly one document, and no document stays empty.
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/TDMWANDELN.h"
#include "documentflow/tests/FlowFixture.h"

#include "documents/BookingProcedures.h"
#include "documents/PositionProcedures.h"
#include "documents/TDMBelegVK.h"

#include "core/app/NumberProcedures.h"
#include "core/app/ProtocolProcedures.h"
#include "core/db/StoredProc.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace kh;

namespace {

class AnswerYes : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString&, int buttons) override
    {
        return (buttons & kh::PromptYes) ? kh::PromptYes : kh::PromptOk;
    }
};

// What every child needs: the procedures, a connection, yes to every question.
struct Child
{
    Child()
    {
        auto& reg = kh::db::ProcedureRegistry::global();
        registerBookingProcedures(reg);
        registerPositionProcedures(reg);
        registerNumberProcedures(reg);
        registerProtocolProcedures(reg);
        setPrompts(&yes);
        db.open(test::childDbParams());
    }
    ~Child() { setPrompts(nullptr); }
    static DocumentFlowServices services()
    {
        static QTemporaryDir logs;
        DocumentFlowServices s;
        s.logVerzeichnis = [] { return logs.path(); };
        s.context = [] {
            DocumentRulesContext c;
            c.hauswaehrungFaktor = 1;
            c.benutzer = QStringLiteral("CHILD");
            c.vkOptionen = QString(80, u'0');
            c.ekOptionen = QString(80, u'0');
            c.stOptionen = QString(80, u'0');
            return c;
        };
        return s;
    }
    AnswerYes yes;
    kh::db::Connection db;
};

class CollectiveConcurrency : public test::FlowDbTest
{
protected:
    void notes(int customers, int perCustomer, bool deposit = false)
    {
        int nr = 1;
        for (int k = 0; k < customers; ++k) {
            customer(10001 + k, 2, deposit);
            for (int n = 0; n < perCustomer; ++n, ++nr) {
                header("V", "L", nr, 10001 + k, QDate(2024, 3, 1 + n));
                line("V", "L", nr, "A", 1 + nr % 5, 1);
                line("V", "L", nr, deposit && n == 1 ? "P" : "A", 2, 2);
            }
        }
        lineNet = number("SELECT SUM(BP_NETTO) FROM BELEGPOS");
        lines = int(number("SELECT COUNT(*) FROM BELEGPOS"));
    }
    // Every line in an invoice of its own customer, no invoice without
    // lines, the nets unchanged.
    void expectEveryLineInExactlyOneInvoice()
    {
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS"), lines);
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGART <> 'R'"), 0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'L'"), 0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS P WHERE NOT EXISTS (SELECT 1 FROM BELEG B WHERE B.BE_KENNZEICHEN = "
                         "'V' AND B.BE_BELEGART = 'R' AND B.BE_NUMMER = P.BP_BELEGNUMMER AND B.BE_ADRESSNR = P.BP_ADRESSNR)"),
                  0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG B WHERE NOT EXISTS (SELECT 1 FROM BELEGPOS P WHERE P.BP_KENNZEICHEN = "
                         "'V' AND P.BP_BELEGART = 'R' AND P.BP_BELEGNUMMER = B.BE_NUMMER)"),
                  0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG"), number("SELECT COUNT(DISTINCT BE_NUMMER) FROM BELEG"));
        EXPECT_NEAR(number("SELECT SUM(BE_NETTO) FROM BELEG"), lineNet, 1e-6);
    }
    double lineNet = 0;
    int lines = 0;
};

TEST_P(CollectiveConcurrency, TwoProgramsTakingOverTheSameNotesTakeEachOnce)
{
    numberRange("V", "R", 1000);
    customer(10001, 2);
    for (int nr = 1; nr <= 50; ++nr) {
        header("V", "L", nr, 10001, QDate(2024, 3, 1), {{"BE_NETTO", 2.5 * (1 + nr % 5 + 2)}});
        line("V", "L", nr, "A", 1 + nr % 5, 1);
        line("V", "L", nr, "A", 2, 2);
    }
    lineNet = number("SELECT SUM(BP_NETTO) FROM BELEGPOS");
    lines = 100;
    const auto children = test::runChildTests("CollectiveChild.DISABLED_Takeover", 2, test::childDbSettings(dbParams()), 300000);
    for (const auto& c : children)
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
    expectEveryLineInExactlyOneInvoice();
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'R'"), 50);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS P JOIN BELEG B ON B.BE_NUMMER = P.BP_BELEGNUMMER AND B.BE_BELEGART = "
                     "'R' WHERE B.BE_URBELEG <> P.BP_URBELEG"),
              0);
}

TEST_P(CollectiveConcurrency, TwoProgramsInvoicingAllCustomersInvoiceEachNoteOnce)
{
    numberRange("V", "R", 1000);
    notes(20, 3, true);
    const auto children = test::runChildTests("CollectiveChild.DISABLED_AllCustomers", 2, test::childDbSettings(dbParams()), 300000);
    for (const auto& c : children)
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
    expectEveryLineInExactlyOneInvoice();
    // Each customer: at least a collective and a deposit invoice; more when
    // the two programs met on its notes and each took those it could lock.
    EXPECT_GE(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'R'"), 40);
}

TEST_P(CollectiveConcurrency, AProgramKilledInTheMiddleOfACustomerLeavesItUntouched)
{
    numberRange("V", "R", 1000);
    notes(3, 2, true);
    const auto children = test::runChildTests("CollectiveChild.DISABLED_KilledRun", 1, test::childDbSettings(dbParams()), 300000);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(children[0].exitCode, 0);
    // The first customer is done, the second as it was, the third not begun.
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'R' AND BE_ADRESSNR = 10001"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'L' AND BE_ADRESSNR = 10001"), 0);
    for (qint64 k : {10002, 10003}) {
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'R' AND BE_ADRESSNR = ?", {k}), 0) << k;
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'L' AND BE_ADRESSNR = ?", {k}), 2) << k;
        EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGART = 'L' AND BP_ADRESSNR = ?", {k}), 4) << k;
    }
    // A second run finishes the work.
    kh::DocumentFlowServices s = services();
    TDMSAMMEL m(db(), s);
    m.OpenTables();
    m.Lauf.kundenAuswahl = 2;
    m.Lauf.belegdatum = QDate(2024, 3, 31);
    EXPECT_EQ(m.Sammelrechnung({}, {}).count, 4);
    expectEveryLineInExactlyOneInvoice();
}

TEST_P(CollectiveConcurrency, ALinePostedToANoteMeanwhileIsInvoicedOrRefused)
{
    numberRange("V", "R", 1000);
    notes(30, 2);
    db().exec("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_LAGER) VALUES ('B1', ?)", {true});
    const auto children = test::runChildTests("CollectiveChild.DISABLED_RunOrPost", 2, test::childDbSettings(dbParams()), 300000);
    int posted = 0;
    for (const auto& c : children) {
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
        const QRegularExpressionMatch mt = QRegularExpression("POSTED=(\\d+)").match(QString::fromUtf8(c.output));
        if (mt.hasMatch())
            posted += mt.captured(1).toInt();
    }
    std::printf("lines posted meanwhile: %d\n", posted);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS"), lines + posted);
    // No line stays behind under a note that is gone.
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS P WHERE NOT EXISTS (SELECT 1 FROM BELEG B WHERE B.BE_KENNZEICHEN = "
                     "P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART AND B.BE_NUMMER = P.BP_BELEGNUMMER)"),
              0);
}

// --- the children --------------------------------------------------------------------

TEST(CollectiveChild, DISABLED_Takeover)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    Child c;
    TDMWANDELN w(c.db, Child::services());
    QList<qint64> all;
    kh::db::Rows r = c.db.select("SELECT BE_LFDNR FROM BELEG WHERE BE_BELEGART = 'L' ORDER BY BE_NUMMER");
    while (r.next())
        all << r.value(0).toLongLong();
    r = kh::db::Rows();
    w.Uebernahme("V", "L", "R", all, QDate(2024, 3, 20));
}

TEST(CollectiveChild, DISABLED_AllCustomers)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    Child c;
    TDMSAMMEL m(c.db, Child::services());
    m.OpenTables();
    m.Lauf.kundenAuswahl = 2;
    m.Lauf.belegdatum = QDate(2024, 3, 31);
    m.Sammelrechnung({}, {});
}

TEST(CollectiveChild, DISABLED_KilledRun)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    Child c;
    DocumentFlowServices s = Child::services();
    int draws = 0;
    s.neueBelegNummer = [&c, &draws](const QString& t, const QString& a, qint64& n) {
        // The second customer's deposit invoice: its first note is moved and deleted by now.
        if (++draws == 4)
            std::raise(SIGKILL);
        kh::db::StoredProc sp(c.db, "GET_NUMMER");
        sp.ParamByName("FTYP").setAsString(t);
        sp.ParamByName("FART").setAsString(a);
        sp.ExecProc();
        n = sp.ParamByName("FNummer").asInteger();
        return n > 1;
    };
    TDMSAMMEL m(c.db, s);
    m.OpenTables();
    m.Lauf.kundenAuswahl = 2;
    m.Lauf.belegdatum = QDate(2024, 3, 31);
    m.Sammelrechnung({}, {});
}

TEST(CollectiveChild, DISABLED_RunOrPost)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    Child c;
    if (test::childSetting("INDEX") == "0") {
        TDMSAMMEL m(c.db, Child::services());
        m.OpenTables();
        m.Lauf.kundenAuswahl = 2;
        m.Lauf.belegdatum = QDate(2024, 3, 31);
        m.Sammelrechnung({}, {});
        return;
    }
    SalesModuleServices s;
    s.context = [] {
        DocumentRulesContext ctx;
        ctx.hauswaehrungFaktor = 1;
        ctx.benutzer = QStringLiteral("POSTER");
        ctx.vkOptionen = QString(80, u'0');
        ctx.ekOptionen = QString(80, u'0');
        ctx.stOptionen = QString(80, u'0');
        ctx.richtung = u'V';
        ctx.belegArt = u'L';
        return ctx;
    };
    s.lagerVorgabe = [] { return true; };
    TDMBelegVK vk(c.db, s);
    vk.OpenTables();
    int posted = 0;
    for (int nr = 1; nr <= 60; ++nr) {
        try {
            vk.TB_BelegVK.Refresh();
            if (!vk.TB_BelegVK.Locate("BE_NUMMER", nr))
                continue;
            kh::db::DataSet& bp = vk.Tb_BelegPosVK;
            bp.Last();
            bp.Append();
            bp.FieldByName("BP_HAUPTARTIKEL").setValue("B1");
            bp.FieldByName("BP_KART_ANZAHL").setValue(1.0);
            bp.FieldByName("BP_MENGE").setValue(1.0);
            bp.FieldByName("BP_ST_KG").setValue(1.0);
            bp.FieldByName("BP_EINZELPREIS").setValue(3.0);
            bp.FieldByName("BP_SS").setValue(1);
            bp.FieldByName("BP_STSATZ").setValue(7.0);
            vk.PostLine();
            if (bp.State() == kh::db::DataSetState::Browse)
                ++posted;
        } catch (const std::exception&) {
            // refused: the note is being invoiced or gone
        }
        if (vk.Tb_BelegPosVK.isEditing())
            vk.Tb_BelegPosVK.Cancel();
    }
    std::printf("POSTED=%d\n", posted);
    std::fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(CollectiveConcurrency);

} // namespace
