/*
 * Opens the line table with calculated fields that follow the test's header and context, and
 * destroys it ahead of the base teardown.
 */
#include "documents/tests/CalculatedLinesFixture.h"

#include "documents/rules/LineArithmetic.h"

namespace kh::test {

void CalculatedLinesDbTest::TearDown()
{
    lines.reset();   // before the connection goes
    DocumentsDbTest::TearDown();
}

void CalculatedLinesDbTest::openLines()
{
    lines = std::make_unique<kh::db::Table>(db(), QStringLiteral("BELEGPOS"));
    for (const QString& name : kh::lineCalcFieldNames())
        lines->addCalculatedField(name, kh::db::FieldType::Float);
    // Captures this, so header and ctx are read at each calculation, not at openLines().
    lines->OnCalcFields = [this](kh::db::DataSet& l) { kh::UpdatePosCalcWerte(l, *header, ctx); };
    lines->Open();
}

} // namespace kh::test
