#pragma once
// A tenant for the EDI tests: company 4012345000009, EDI customer 10102 with
// SEE counter row (last list 7, file "RL" with list number), a customer
// without EDI, and two documents of 10102:
//   credit note G 100 of 02.12.2026: one 7 % line of 10.00 (customer article KA-1);
//   invoice R 100 of 01.12.2026, flag text "1000000000" (no compensation):
//     1 A APF 4 x 25.00, 5 % discount, 1 % disposal, 2 % compensation, 7 %
//     2 T text line
//     3 A BAN 12.5 kg x 1.60, 10 % discount, 19 % (no customer article record)
//     4 P PF deposit 4 x 1.50, 19 %
//     5 A PET price 0, 7 %
//   nets 94.00 at 7 % and 24.00 at 19 %, gross 129.14;
// and a cancelled invoice 200 and an invoice 300 of the customer without EDI.

#include "exchange/khedi/edi/EdiRun.h"

#include "core/testsupport/DbTest.h"
#include "core/testsupport/RecordingPrompts.h"

#include <QByteArray>
#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace kh::test {

class EdiTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString exportDir() const { return tempDir() + QStringLiteral("/export"); }
    QString programDir() const { return tempDir() + QStringLiteral("/prog"); }
    void setConverter(const QString& typ);

    // Step 1 for customer 10102 with list number n (dates 01.11. to 31.12.2026).
    kh::khedi::EdiEingaben eingaben(int listNumber = 8) const;
    kh::khedi::EdiKunde kunde10102();
    bool prepare(int listNumber = 8);
    bool exportNow(int listNumber = 8);
    QByteArray exportedFile() const;
    bool ediOk(const char* belegart, int nummer);
    int counter();

    std::unique_ptr<kh::khedi::TDMEDI> dm;
    std::unique_ptr<kh::khedi::EdiRun> run;
    std::unique_ptr<RecordingPrompts> prompts;
};

} // namespace kh::test
