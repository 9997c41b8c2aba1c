#pragma once
// Databases for the tests of the document procedures: the document tables,
// the address-article, price and deposit-type tables, the procedures
// registered as the program registers them, and a plain row insert.

#include "documents/tests/DocumentsFixture.h"

#include <QVariantMap>

namespace kh::test {

class ProcedureDbTest : public DocumentsDbTest
{
protected:
    void SetUp() override;

    void insert(const QString& table, const QVariantMap& values);
    // Runs a procedure as the programs do; returns its outputs.
    QVariantMap run(const QString& procedure, const QVariantMap& inputs);
};

} // namespace kh::test
