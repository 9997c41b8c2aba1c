#pragma once
// A tenant for the hand-over tests: the tables of the shipped structure file,
// the hand-over views and procedures, and a small set of masters, documents
// and payments that reach every account rule:
//   tax keys 1 (7 %, accounts 8300..8330) and 2 (19 %, 8400..8430);
//   customers 10001 (domestic), 10002 (EU), 10003 (special revenue account 8999);
//   suppliers 20001, 20002 (producer-organisation member);
//   main article SPEZ with special accounts 8888 / 3888, deposit type 3
//   (accounts 8500 / 3500); payment kind 1 (accounts 1200 / 1600).
// Sales: 1 the fixture invoice of 10001 (10.00 at 7 %, 2 x 33.33 at 19 %, a
// text line, a zero line, a deposit line 2.00, 7.00 of SPEZ), 2 of 10003,
// 3 of 10002 in CHF, 4 cancelled, 5 a credit note, 6 a delivery note,
// 7 handed over before. Purchases: 1 of 20001, 2 of 20002.
// Payments: invoice 1 with 1.80 deduction, invoice 3 without and a money
// account, one booked before, a supplier payment of purchase 1.

#include "core/testsupport/DbTest.h"

#include "core/base/Currency.h"

namespace kh::test {

class HandoverTest : public DbEngineTest
{
protected:
    void SetUp() override;

    // Adds a document header and its lines (kind, article, tax key, rate, net).
    struct Line
    {
        const char* posart;
        const char* artikel;
        int ss;
        double satz;
        const char* netto;
        int pfand = 0;
    };
    void beleg(const char* kz, const char* ba, qint64 nr, qint64 adresse, const QDate& datum, const char* netto,
               const char* brutto, const std::vector<Line>& lines, bool storno = false, bool gdi = false,
               int waehrung = 1);
    void zahlung(const char* art, qint64 beleg, qint64 adresse, const QDate& datum, const char* betrag,
                 const char* abzug, const QVariant& geldkonto = {}, bool gebucht = false);
    void fillTenant();

    static kh::Currency C(const char* s);
};

} // namespace kh::test
