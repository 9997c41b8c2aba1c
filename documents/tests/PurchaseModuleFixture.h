#pragma once
// A purchase document module on the booking test database: supplier 10001
// (keeps lots and supplier-article accounts, deposit charged), main article
// A1 (stock-effective, kept in lots, deposit type 3), tax keys 1 (7 %) and
// 2 (19 %), deposit type 3 "KI" charged at 1.50, lot 500, lot numbers drawn
// from 700 on, and helpers that enter a document and lines as the entry form
// does.

#include "documents/TDMBelegEK.h"
#include "documents/tests/BookingsFixture.h"

#include <memory>

namespace kh::test {

class PurchaseModuleDbTest : public BookingsDbTest
{
protected:
    void SetUp() override;

    // A module for document type art on connection conn (default: the test's).
    std::unique_ptr<kh::TDMBelegEK> makeModule(const QString& art, kh::db::Connection* conn = nullptr);
    // A new stored header of the module's type for supplier 10001.
    void newDocument(kh::TDMBelegEK& m, qint64 lieferant = 10001);
    // Appends a line of kind posart for article A1 (deposit type 3 for P):
    // kolli colli of 1 kg at 2.50, tax key 1, stock-effective, account kept.
    void appendLine(kh::TDMBelegEK& m, double kolli, const QString& posart = QStringLiteral("A"), qint64 partie = 0);
    int lineCount() { return int(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS"))); }
    QVariant lineValue(const QString& column, const QString& posart = QStringLiteral("A"));

    QString vkOptionen;
    QString ekOptionen;
    QString stOptionen;
    qint64 nextNumber = 100;
    qint64 nextLot = 700;
    bool numberFails = false;
    int beeps = 0;
    bool rights = true;
    bool passwordGiven = true;
    QStringList passwordCaptions;
};

} // namespace kh::test
