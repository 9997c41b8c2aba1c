#pragma once
// A sales document module on the booking test database: customer 10001,
// main article A1 (stock-effective, deposit type 3), tax key 1 at 7 %,
// deposit type 3 charged at 1.50, and helpers that enter a document and lines
// as the entry form does.

#include "documents/TDMBelegVK.h"
#include "documents/tests/BookingsFixture.h"

#include <memory>

namespace kh::test {

class SalesModuleDbTest : public BookingsDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A module for document type art on connection conn (default: the test's).
    std::unique_ptr<kh::TDMBelegVK> makeModule(const QString& art, kh::db::Connection* conn = nullptr);
    // A new stored header of the module's type for customer 10001.
    void newDocument(kh::TDMBelegVK& m);
    // Appends an article line of A1 (unit price 2.50 per colli, 1 kg each).
    void appendArticleLine(kh::TDMBelegVK& m, double kolli, qint64 pfandNr = 3);
    double stock() { return number(QStringLiteral("SELECT COALESCE(SUM(AR_BESTAND), 0) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")); }
    double depositStock() { return number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")); }
    int lineCount() { return int(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS"))); }

    QString vkOptionen;
    QString ekOptionen;
    qint64 nextNumber = 100;
    int beeps = 0;
    QDate abgBis;
    kh::db::DataSet* kundenStamm = nullptr;
    // The number ranges the program holds (null: none).
    const kh::NumberRangeBounds* nummernkreise = nullptr;
};

} // namespace kh::test
