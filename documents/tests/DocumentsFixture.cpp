/*
 * Sets up the database the document tests run on: the tables are created on the current engine,
 * prompts are routed to the fixture, and helpers hand out open tables and a prepared header.
 * Tables opened through the fixture belong to it and live until TearDown().
 */
#include "documents/tests/DocumentsFixture.h"

#include "masterdata/RecordDefaults.h"

#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

const QStringList& documentTestTables()
{
    // A test that needs a further table has to have it listed here, since SetUp() creates just
    // these.
    static const QStringList tables{
        QStringLiteral("BELEG"),     QStringLiteral("BELEGPOS"),     QStringLiteral("BELEGZ"),
        QStringLiteral("BELEGPOSZ"), QStringLiteral("PARTIE"),       QStringLiteral("ZAHLUNGEN"),
        QStringLiteral("KUNDEN"),    QStringLiteral("LIEFER"),       QStringLiteral("LIEFERADRESSEN"),
        QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"),   QStringLiteral("STEUER"),
        QStringLiteral("WAEHRUNG"),  QStringLiteral("GRUENERPUNKT")};
    return tables;
}

void DocumentsDbTest::SetUp()
{
    DbEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), documentTestTables());
    kh::setPrompts(&prompts);
}

void DocumentsDbTest::TearDown()
{
    // The prompts object belongs to the fixture, so the global pointer is reset before the fixture
    // goes away.
    kh::setPrompts(nullptr);
    // Tables are closed before the base class takes down the engine under them.
    m_tables.clear();
    DbEngineTest::TearDown();
}

kh::db::Table& DocumentsDbTest::open(const QString& table)
{
    m_tables.push_back(std::make_unique<kh::db::Table>(db(), table));
    m_tables.back()->Open();
    return *m_tables.back();
}

// Returns the header still in Append; the caller sets its handlers and posts it.
kh::db::Table& DocumentsDbTest::newHeader(const QString& richtung, const QString& art)
{
    kh::db::Table& be = open(QStringLiteral("BELEG"));
    be.Append();
    kh::RecordDefaultsContext defaults;
    defaults.hauswaehrungFaktor = 1;
    defaults.heute = QDate(2024, 3, 15);
    defaults.jetzt = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
    kh::GB_INITBELEG(be, defaults);
    // Set after the defaults, so these values win.
    be.FieldByName(QStringLiteral("BE_KENNZEICHEN")).setValue(richtung);
    be.FieldByName(QStringLiteral("BE_BELEGART")).setValue(art);
    be.FieldByName(QStringLiteral("BE_NUMMER")).setValue(1);
    be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
    return be;
}

kh::DocumentRulesContext DocumentsDbTest::context()
{
    kh::DocumentRulesContext ctx;
    ctx.hauswaehrungFaktor = 1;
    ctx.benutzer = QStringLiteral("MEIER");
    ctx.jetzt = QDateTime(QDate(2024, 3, 16), QTime(9, 15));
    return ctx;
}

} // namespace kh::test
