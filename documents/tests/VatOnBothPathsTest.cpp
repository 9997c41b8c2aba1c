// The VAT of a document's rate slots is shown in two places: on the document
// header (its calculated fields) and in the document list. Both read the
// stored nets and rates from the engine and must show the same cents, the
// net times the rate rounded once, halves away from zero.
#include "documents/rules/DocumentTotals.h"

#include "masterdata/TDMQUERY.h"

#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace kh;
using kh::db::DataSet;

namespace {

std::string str(Currency c) { return c.toPlainString().toStdString(); }

QString slotField(const char* name, int slot) { return QString::fromLatin1(name) + QString::number(slot); }

class VatOnBothPaths : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("BELEG")});
    }

    // The VAT of every slot of every document, keyed by BE_NUMMER, as the
    // document header computes it.
    std::vector<std::array<Currency, 5>> headerVat(int documents)
    {
        kh::db::Table h(db(), QStringLiteral("BELEG"));
        for (int slot = 1; slot <= 4; ++slot)
            h.addCalculatedField(slotField("BE_STEUER", slot), kh::db::FieldType::Currency);
        h.addCalculatedField(QStringLiteral("BE_STGESAMT"), kh::db::FieldType::Currency);
        const DocumentRulesContext ctx;
        h.OnCalcFields = [&ctx](DataSet& ds) { UpdateCalcWerte(ds, ctx); };
        h.Open();
        return collect(h, documents);
    }

    // The same as the document list shows it.
    std::vector<std::array<Currency, 5>> listVat(int documents)
    {
        TDMQUERY q(db());
        q.Qy_Belegliste.Open();
        return collect(q.Qy_Belegliste, documents);
    }

private:
    // Slots 1..4 and, in place 0, BE_STGESAMT.
    static std::vector<std::array<Currency, 5>> collect(DataSet& ds, int documents)
    {
        std::vector<std::array<Currency, 5>> out(static_cast<size_t>(documents));
        std::vector<bool> seen(static_cast<size_t>(documents));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const auto nr = size_t(ds.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
            EXPECT_LT(nr, out.size());
            if (nr >= out.size())
                continue;
            for (int slot = 1; slot <= 4; ++slot)
                out[nr][size_t(slot)] = ds.FieldByName(slotField("BE_STEUER", slot)).asCurrency();
            out[nr][0] = ds.FieldByName(QStringLiteral("BE_STGESAMT")).asCurrency();
            seen[nr] = true;
        }
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i]) << "document " << i << " missing";
        return out;
    }
};

// Nets whose VAT lies just below a half cent: rounding the product first
// (to four decimals) and the VAT then would add a cent.
TEST_P(VatOnBothPaths, CentsOfKnownNetsAndRates)
{
    struct Case
    {
        const char* netto;
        double satz;
        const char* vat;
    };
    const Case cases[] = {
        {"0.14", 10.7, "0.0100"},      // 0.01498
        {"2.85", 10.7, "0.3000"},      // 0.30495
        {"0.32", 7.8, "0.0200"},       // 0.02496
        {"0.09", 5.5, "0.0000"},       // 0.00495
        {"0.50", 7, "0.0400"},         // 0.035: the half goes away from zero
        {"-0.50", 7, "-0.0400"},
        {"100.005", 7, "7.0000"},      // 7.00035
        {"1000.00", 19, "190.0000"},
    };
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i)
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_NETTO1, BE_STSATZ1) "
                                 "VALUES ('V', 'R', ?, ?, ?)"),
                  {i, QVariant::fromValue(*Currency::parse(QString::fromLatin1(cases[i].netto))), cases[i].satz});
    const auto header = headerVat(n);
    const auto list = listVat(n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(std::string(cases[i].netto) + " at " + std::to_string(cases[i].satz));
        EXPECT_EQ(str(header[size_t(i)][1]), cases[i].vat);
        EXPECT_EQ(str(list[size_t(i)][1]), cases[i].vat);
        EXPECT_EQ(str(header[size_t(i)][0]), cases[i].vat);
        EXPECT_EQ(str(list[size_t(i)][0]), cases[i].vat);
    }
}

// Every net from 0.01 to 1,000.00 at 5.5, 7, 7.8, 10.7 and 19 %: four
// (net, rate) pairs a document, in its four slots. Header and list give
// the cent that whole-number arithmetic gives.
TEST_P(VatOnBothPaths, EveryNetUpToAThousandAtTheUsualRates)
{
    constexpr int Nets = 100000;
    constexpr std::array<int, 5> RatesInTenths{55, 70, 78, 107, 190};
    constexpr int Pairs = Nets * int(RatesInTenths.size());
    constexpr int Documents = Pairs / 4;
    QString columns = QStringLiteral("BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER");
    QString values = QStringLiteral("'V', 'R', r");
    for (int slot = 1; slot <= 4; ++slot) {
        const QString pair = QStringLiteral("(4 * r + %1)").arg(slot - 1);
        columns += QStringLiteral(", BE_NETTO%1, BE_STSATZ%1").arg(slot);
        values += QStringLiteral(", (%1 / 5 + 1) / 100.0, CASE %1 % 5 WHEN 0 THEN 5.5 WHEN 1 THEN 7 WHEN 2 THEN 7.8 "
                                 "WHEN 3 THEN 10.7 ELSE 19 END")
                      .arg(pair);
    }
    db().exec(QStringLiteral("WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n WHERE r < %1) "
                             "INSERT INTO BELEG (%2) SELECT %3 FROM n")
                  .arg(Documents - 1)
                  .arg(columns, values));

    const auto header = headerVat(Documents);
    const auto list = listVat(Documents);
    int wrong = 0;
    for (int p = 0; p < Pairs && wrong < 10; ++p) {
        const std::int64_t cents = p / 5 + 1;
        const std::int64_t tenths = RatesInTenths[size_t(p % 5)];
        // cents × tenths of a percent = thousandths of a cent.
        const Currency expected = Currency::fromRaw((cents * tenths + 500) / 1000 * 100);
        const auto doc = size_t(p / 4);
        const auto slot = size_t(p % 4 + 1);
        if (header[doc][slot] != expected || list[doc][slot] != expected) {
            ++wrong;
            ADD_FAILURE() << "net " << cents << " cents at " << tenths / 10.0 << " %: header " << str(header[doc][slot])
                          << ", list " << str(list[doc][slot]) << ", expected " << str(expected);
        }
    }
}

KH_INSTANTIATE_DB_TEST(VatOnBothPaths);

} // namespace
