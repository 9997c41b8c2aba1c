// A stored purchase document moved to another supplier through the module:
// header and every line follow in one transaction, nothing is booked again,
// and a failure at any line or at the header leaves the whole document on
// the old supplier; the walks of an address and a currency change over the
// purchase lines. On both engines.
#include "documents/tests/PurchaseModuleFixture.h"

#include "core/db/Connection.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::PurchaseModuleDbTest;

namespace {

class PurchaseSupplierChange : public PurchaseModuleDbTest
{
protected:
    void SetUp() override
    {
        PurchaseModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_PFAND, LI_ADRART, LI_PARTIE) "
                                 "VALUES (10002, 'Obsthof Berger', ?, ?, ?)"),
                  {false, false, false});
        lieferanten = std::make_unique<kh::db::Table>(db(), QStringLiteral("LIEFER"));
        lieferanten->setIndexFieldNames(QStringLiteral("LI_NUMMER"));
        lieferanten->Open();
        ASSERT_TRUE(lieferanten->Locate(QStringLiteral("LI_NUMMER"), 10002));
    }
    void TearDown() override
    {
        lieferanten.reset();
        PurchaseModuleDbTest::TearDown();
    }

    // A stored delivery of supplier 10001 (its number only) with three article lines.
    std::unique_ptr<TDMBelegEK> storedDocument()
    {
        auto m = makeModule(QStringLiteral("L"));
        newDocument(*m);
        for (double kolli : {10.0, 4.0, 6.0}) {
            appendLine(*m, kolli);
            m->PostLine();
        }
        return m;
    }

    // BP_LFDNUMMER of the lines in the order the module walks them.
    static QVariantList walkOrder(TDMBelegEK& m)
    {
        QVariantList lfd;
        for (m.TB_BELEGPOSEK.First(); !m.TB_BELEGPOSEK.Eof(); m.TB_BELEGPOSEK.Next())
            lfd << m.TB_BELEGPOSEK.FieldByName(QStringLiteral("BP_LFDNUMMER")).value();
        return lfd;
    }

    // A trigger that refuses moving the row of table whose key column holds
    // key to another address.
    void refuseMoveOf(const QString& table, const QString& keyColumn, const QString& addressColumn, qint64 key)
    {
        if (isPostgres()) {
            db().execScript(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_move() RETURNS trigger LANGUAGE plpgsql AS "
                                           "$$ BEGIN IF NEW.%1 = %2 AND NEW.%3 <> OLD.%3 THEN RAISE EXCEPTION "
                                           "'refused'; END IF; RETURN NEW; END $$; "
                                           "CREATE TRIGGER refuse_move BEFORE UPDATE ON %4 FOR EACH ROW EXECUTE "
                                           "FUNCTION refuse_move()")
                                .arg(keyColumn.toLower())
                                .arg(key)
                                .arg(addressColumn.toLower(), table.toLower()));
        } else {
            db().execScript(QStringLiteral("CREATE TRIGGER refuse_move BEFORE UPDATE ON %1 WHEN NEW.%2 = %3 AND "
                                           "NEW.%4 <> OLD.%4 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                .arg(table, keyColumn)
                                .arg(key)
                                .arg(addressColumn));
        }
    }
    void dropRefusal(const QString& table)
    {
        db().execScript(isPostgres() ? QStringLiteral("DROP TRIGGER refuse_move ON %1").arg(table.toLower())
                                     : QStringLiteral("DROP TRIGGER refuse_move"));
    }

    // Supplier of header and lines, in the database and in the module's rows.
    void expectSupplier(TDMBelegEK& m, qint64 nr, const QString& name)
    {
        EXPECT_EQ(number(QStringLiteral("SELECT BE_ADRESSNR FROM BELEG")), nr);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BE_NAME1 FROM BELEG")).toString().trimmed(), name);
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_ADRESSNR <> ?"), {nr}), 0);
        EXPECT_EQ(lineCount(), 3);
        EXPECT_FALSE(m.TB_BelegEK.isEditing());
        EXPECT_FALSE(m.TB_BELEGPOSEK.isEditing());
        EXPECT_EQ(m.TB_BelegEK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger(), nr);
        for (m.TB_BELEGPOSEK.First(); !m.TB_BELEGPOSEK.Eof(); m.TB_BELEGPOSEK.Next())
            EXPECT_EQ(m.TB_BELEGPOSEK.FieldByName(QStringLiteral("BP_ADRESSNR")).asInteger(), nr);
    }

    std::unique_ptr<kh::db::Table> lieferanten;
};

TEST_P(PurchaseSupplierChange, HeaderAndEveryLineMoveWithoutBookingAgain)
{
    auto m = storedDocument();
    const auto booked = balances();
    m->LieferantUmbuchen(*lieferanten);
    expectSupplier(*m, 10002, QStringLiteral("Obsthof Berger"));
    EXPECT_EQ(balances(), booked);
}

TEST_P(PurchaseSupplierChange, ANewDocumentTakesTheSupplierAndIsStored)
{
    auto m = makeModule(QStringLiteral("L"));
    m->TB_BelegEK.Append();
    m->LieferantUmbuchen(*lieferanten);
    EXPECT_FALSE(m->TB_BelegEK.isEditing());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_ADRESSNR = 10002 AND BE_NAME1 = ?"),
                     {QStringLiteral("Obsthof Berger")}),
              1);
}

TEST_P(PurchaseSupplierChange, AFailureAnywhereLeavesHeaderAndAllLinesOnTheOldSupplier)
{
    // 0: the header's own write, after every line was moved.
    for (int k : {1, 2, 3, 0}) {
        SCOPED_TRACE(k == 0 ? std::string("header") : "line " + std::to_string(k) + " of 3");
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        auto m = storedDocument();
        const auto booked = balances();
        if (k == 0)
            refuseMoveOf(QStringLiteral("BELEG"), QStringLiteral("BE_NUMMER"), QStringLiteral("BE_ADRESSNR"),
                         m->TB_BelegEK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
        else
            refuseMoveOf(QStringLiteral("BELEGPOS"), QStringLiteral("BP_LFDNUMMER"), QStringLiteral("BP_ADRESSNR"),
                         walkOrder(*m).at(k - 1).toLongLong());
        EXPECT_ANY_THROW(m->LieferantUmbuchen(*lieferanten));
        expectSupplier(*m, 10001, QString());
        EXPECT_EQ(balances(), booked);
        EXPECT_FALSE(db().inTransaction());
        dropRefusal(k == 0 ? QStringLiteral("BELEG") : QStringLiteral("BELEGPOS"));
        // Once the refusal is gone the same move goes through.
        m->LieferantUmbuchen(*lieferanten);
        expectSupplier(*m, 10002, QStringLiteral("Obsthof Berger"));
    }
}

TEST_P(PurchaseSupplierChange, AddressAndCurrencyChangesWalkIntoTheLines)
{
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) "
                             "VALUES (2, 2, 'USD', 2, ?)"),
              {false});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    m->PostLine();
    appendLine(*m, 4, QStringLiteral("P"));
    m->PostLine();
    const auto booked = balances();
    kh::db::DataSet& be = m->TB_BelegEK;

    be.Edit();
    be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10002);
    m->BelegPosUpdate(HeaderChange::Address);
    be.Post();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_ADRESSNR = 10002")), 2);

    // From the home currency into one of factor 2: article and deposit prices
    // halve, and so do the line nets and the header's net.
    ASSERT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 31);
    be.Edit();
    be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(2);
    be.FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(2.0);
    be.FieldByName(QStringLiteral("BE_WAEHREURO")).setValue(false);
    m->BelegPosUpdate(HeaderChange::Currency);
    if (be.isEditing())
        be.Post();
    const auto ofKind = [&](const char* column, const char* posart) {
        return number(QStringLiteral("SELECT %1 FROM BELEGPOS WHERE BP_POSART = ?").arg(QLatin1String(column)),
                      {QLatin1String(posart)});
    };
    EXPECT_DOUBLE_EQ(ofKind("BP_EINZELPREIS", "A"), 1.25);
    EXPECT_DOUBLE_EQ(ofKind("BP_EINZELPREIS", "P"), 0.75);
    EXPECT_DOUBLE_EQ(ofKind("BP_NETTO", "A"), 12.5);
    EXPECT_DOUBLE_EQ(ofKind("BP_NETTO", "P"), 3);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 15.5);
    EXPECT_EQ(balances(), booked);
}

KH_INSTANTIATE_DB_TEST(PurchaseSupplierChange);

} // namespace
