#pragma once
// Databases for the booking tests: the document fixture plus the address
// accounts and deposit types, the booking procedures registered, deposit
// type 3 and lot 500 present, and helpers that store a line and book it in
// one transaction as the document modules do.

#include "documents/Bookings.h"
#include "documents/tests/DocumentsFixture.h"

#include <map>
#include <string>

namespace kh::test {

// Stores (insert: a new row, returned; edit: row lfd; delete: removes row
// lfd) and books the line in one transaction, as the document modules do.
qint64 postLine(kh::db::Connection& conn, kh::LineMode mode, const kh::BookingLine* now, const kh::BookingLine* before,
                qint64 lfd, const kh::BookingSwitches& switches);

// A number read from the database, money included.
double toNumber(const QVariant& v);

class BookingsDbTest : public DocumentsDbTest
{
public:

    // An article line of 10 colli (1 kg each, mass 2, value 25.00) on lot 500
    // for customer/supplier 10001, stock-effective and kept in the account.
    static kh::BookingLine articleLine(const QString& richtung, const QString& art,
                                       const QString& artikel = QStringLiteral("A1"));
    // A deposit line of deposit type 3.
    static kh::BookingLine depositLine(const QString& richtung, const QString& art, double kolli = 10);
    // Every booking on, lots included.
    static kh::BookingSwitches allSwitches();

protected:
    void SetUp() override;

    // postLine on the test's connection.
    qint64 post(kh::LineMode mode, const kh::BookingLine* now, const kh::BookingLine* before, qint64 lfd = 0,
                const kh::BookingSwitches& switches = allSwitches());

    // The balances the bookings move, by name ("AR_BESTAND A1", "PA_VKMENGE",
    // "PF_EKMENGE", "AA_VKMENGE A A1", ...); a missing row reads as 0.
    std::map<std::string, double> balances();
    double number(const QString& sql, const QVariantList& params = {});
};

} // namespace kh::test
