// A stored sales document moved to another customer through the customer
// master (as the entry form does): the customer range, the re-booking lock of
// a paid document, the question, and the lines following the header in one
// transaction, on both engines.
#include "documents/tests/SalesModuleFixture.h"

#include "core/app/ErrorTags.h"
#include "core/app/NumberRanges.h"
#include "core/db/Connection.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

const QString kFrage = QStringLiteral(
    "Wollen Sie den Beleg wirklich auf die neue Adresse umbuchen ?\r\nBeachten Sie , daß mögliche "
    "Adress-Artikel-Informationen\r\nnicht umgebucht werden !");

class SalesCustomerChange : public kh::test::SalesModuleDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10002, 'Gemüse Krause')"));
        kunden = &open(QStringLiteral("KUNDEN"));
        ASSERT_TRUE(kunden->Locate(QStringLiteral("KD_NUMMER"), 10002));
        kundenStamm = kunden;
    }

    // A stored delivery note of customer 10001 with an article and its deposit line.
    std::unique_ptr<TDMBelegVK> storedDocument()
    {
        auto m = makeModule(QStringLiteral("L"));
        newDocument(*m);
        appendArticleLine(*m, 10);
        m->PostLine();
        prompts.texts.clear();
        return m;
    }

    // Customer numbers of header and lines in the database, and of the module's rows.
    void expectCustomer(TDMBelegVK& m, qint64 nr)
    {
        EXPECT_EQ(number(QStringLiteral("SELECT BE_ADRESSNR FROM BELEG")), nr);
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_ADRESSNR <> ?"), {nr}), 0);
        EXPECT_EQ(lineCount(), 2);
        EXPECT_FALSE(m.TB_BelegVK.isEditing());
        EXPECT_EQ(m.TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger(), nr);
        m.Tb_BelegPosVK.First();
        while (!m.Tb_BelegPosVK.Eof()) {
            EXPECT_EQ(m.Tb_BelegPosVK.FieldByName(QStringLiteral("BP_ADRESSNR")).asInteger(), nr);
            m.Tb_BelegPosVK.Next();
        }
    }

    kh::db::Table* kunden = nullptr;
};

TEST_P(SalesCustomerChange, AnsweredYesMovesHeaderAndEveryLine)
{
    auto m = storedDocument();
    m->TB_BelegVK.Edit();
    m->Kundenzuweisen(m->TB_BelegVK);
    EXPECT_EQ(prompts.texts, QStringList{kFrage});
    expectCustomer(*m, 10002);
    EXPECT_EQ(m->TB_BelegVK.FieldByName(QStringLiteral("BE_NAME1")).asString(), QStringLiteral("Gemüse Krause"));
    // Stock and deposit bookings are not touched by the move.
    EXPECT_EQ(stock(), -10);
    EXPECT_EQ(depositStock(), 10);
}

TEST_P(SalesCustomerChange, RefusalsLeaveTheDocumentOnTheOldCustomer)
{
    kh::NumberRangeBounds kreise;
    kreise.read({{QStringLiteral("K"), QString(), 10000, 10001, 0}});
    const struct
    {
        const char* name;
        bool bezahlt;       // BE_ZAHLUNG: paid documents are not re-booked
        bool nein;          // the question answered No
        bool engerKreis;    // customer range 10000..10001
        QStringList texte;
        bool wirft;
    } cases[] = {
        {"declined", false, true, false, {kFrage}, false},
        {"paid", true, false, false, {QStringLiteral("Umbuchen ist nicht mehr möglich")}, false},
        {"outside the customer range", false, false, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        nummernkreise = c.engerKreis ? &kreise : nullptr;
        auto m = storedDocument();
        if (c.bezahlt) {
            db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLUNG = ?"), {true});
            m->TB_BelegVK.Refresh();
        }
        prompts.nein = c.nein ? QStringList{kFrage} : QStringList{};
        m->TB_BelegVK.Edit();
        if (c.wirft) {
            try {
                m->Kundenzuweisen(m->TB_BelegVK);
                ADD_FAILURE() << "no refusal";
            } catch (const TaggedError& e) {
                EXPECT_TRUE(e.message().endsWith(QStringLiteral("Nummer ungültig !"))) << e.message().toStdString();
            }
            m->TB_BelegVK.Cancel();
        } else {
            m->Kundenzuweisen(m->TB_BelegVK);
        }
        EXPECT_EQ(prompts.texts, c.texte);
        expectCustomer(*m, 10001);
    }
}

// The range holds for the customer of a new document as well.
TEST_P(SalesCustomerChange, ANewDocumentTakesACustomerOnlyFromTheCustomerRange)
{
    kh::NumberRangeBounds kreise;
    kreise.read({{QStringLiteral("K"), QString(), 10000, 10001, 0}});
    nummernkreise = &kreise;
    auto m = makeModule(QStringLiteral("L"));
    m->TB_BelegVK.Append();
    EXPECT_THROW(m->Kundenzuweisen(m->TB_BelegVK), TaggedError);
    EXPECT_TRUE(m->TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).isNull()
                || m->TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger() == 0);
    ASSERT_TRUE(kunden->Locate(QStringLiteral("KD_NUMMER"), 10001));
    m->Kundenzuweisen(m->TB_BelegVK);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_ADRESSNR FROM BELEG")), 10001);
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'|').toStdString();
}

TEST_P(SalesCustomerChange, FailingHeaderPostLeavesHeaderAndLinesOnTheOldCustomer)
{
    auto m = storedDocument();
    // A foreign currency without a factor: the header's post is refused
    // after the lines were already moved.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_WAEHRKZ = 2, BE_WAEHRFAKT = 0"));
    m->TB_BelegVK.Refresh();
    m->TB_BelegVK.Edit();
    EXPECT_ANY_THROW(m->Kundenzuweisen(m->TB_BelegVK));
    expectCustomer(*m, 10001);
}

KH_INSTANTIATE_DB_TEST(SalesCustomerChange);

} // namespace
