/*
 * Prepares a database for each lot test and gives the tests short ways to fill and query it. SetUp
 * creates the tables and installs the recording prompts, and TearDown detaches them. Tests then
 * set a number range before drawing from it through the returned callback, and read results back
 * as plain values.
 */
#include "stock/tests/LotFixture.h"

#include "core/app/NumberProcedures.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"


namespace kh::test {

void LotDbTest::SetUp()
{
    // A skip or fatal failure ends only the base call, so it has to be checked before db() is
    // used.
    DbEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    auto& registry = kh::db::ProcedureRegistry::global();
    // The registry is global and outlives a single test, so register only once.
    if (!registry.contains(QStringLiteral("GET_NUMMER")))
        kh::registerNumberProcedures(registry);
    createTables(db(), {QStringLiteral("PARTIE"), QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"),
                        QStringLiteral("KUNDEN"), QStringLiteral("NUMMERNNEU")});
    kh::setPrompts(&prompts);
}

void LotDbTest::TearDown()
{
    // The global pointer refers to a member of this fixture and must not outlast it.
    kh::setPrompts(nullptr);
    DbEngineTest::TearDown();
}

void LotDbTest::numberRange(qint64 von, qint64 bis, qint64 lfd)
{
    // Clears every ART of type P, so a repeated call replaces the range.
    db().exec(QStringLiteral("DELETE FROM NUMMERNNEU WHERE TYP = 'P'"));
    db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('P', NULL, ?, ?, ?)"),
              {von, bis, lfd});
}

NummerZiehen LotDbTest::nummerZiehen()
{
    // Captures this, so the callback must not outlive the fixture.
    return [this](const QString& typ, const QString& art, qint64& nummer) {
        kh::db::StoredProc sp(db(), QStringLiteral("GET_NUMMER"));
        sp.ParamByName(QStringLiteral("FTYP")).setAsString(typ);
        sp.ParamByName(QStringLiteral("FART")).setAsString(art);
        sp.ExecProc();
        nummer = sp.ParamByName(QStringLiteral("FNummer")).asInteger();
        // 0 and 1 both count as a failed draw, yet nummer is already overwritten: a result of 1
        // leaves nummer at 1 and returns false.
        return nummer != 0 && nummer != 1;
    };
}

void LotDbTest::insertRow(const QString& table, Values values)
{
    QVariantMap row;
    for (const auto& [name, value] : values)
        row.insert(QString::fromLatin1(name), value);
    kh::test::insertRow(db(), table, row);
}

void LotDbTest::createQsView()
{
    createViews(db(), {QStringLiteral("GETQSSUM")});
}

QVariant LotDbTest::scalar(const QString& sql, const QVariantList& params)
{
    return db().selectValue(sql, params);
}

double LotDbTest::number(const QString& sql, const QVariantList& params)
{
    const QVariant v = scalar(sql, params);
    // QVariant does not convert a custom type to double by itself, so money is unpacked first.
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.toDouble();
}

} // namespace kh::test
