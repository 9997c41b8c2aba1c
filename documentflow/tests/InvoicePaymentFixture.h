#pragma once
// The payments module standing on one open sales invoice: customer 10001,
// invoice V/R 7 over the gross amount the test names, nothing paid yet, due
// by 15.03.2026; the context is direction V, type R on empty options.

#include "documentflow/TDMOP.h"

#include "core/testsupport/DbTest.h"

#include <QDate>
#include <QStringList>

#include <memory>

namespace kh::test {

class InvoicePaymentDbTest : public DbEngineTest
{
protected:
    void TearDown() override;

    // Creates the payment tables (and extraTables), customer kunde and the
    // invoice of gross brutto dated datum, and op standing on it.
    void openOnInvoice(const QString& kunde, double brutto, QDate datum, const QStringList& extraTables = {});
    kh::DocumentRulesContext ctx() const;
    // A money value of the database; -1 where there is no row.
    double wert(const char* sql);
    bool bezahlt();

    bool barverkauf = false;
    std::unique_ptr<kh::TDMOP> op;
};

} // namespace kh::test
