#pragma once
// A document header of the document fixture and the line table with the line
// calculation fields, computed against that header under the test's context.

#include "documents/tests/DocumentsFixture.h"

#include "core/db/Table.h"

#include <memory>

namespace kh::test {

class CalculatedLinesDbTest : public DocumentsDbTest
{
protected:
    void TearDown() override;

    // Opens lines on BELEGPOS with the calculated fields of a line, computed
    // by UpdatePosCalcWerte from header and ctx; header must be set.
    void openLines();

    kh::DocumentRulesContext ctx = context();
    kh::db::Table* header = nullptr;
    std::unique_ptr<kh::db::Table> lines;
};

} // namespace kh::test
