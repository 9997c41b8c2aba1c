#pragma once
// A tenant for the maintenance tests: the tables of the shipped structure
// file, the open-item view, every procedure registered, masters (articles
// 4711 and 4712, customers 10001 and 10002, supplier 20001, deposit type 3,
// currencies 1 and 2, tax key 1) and documents written as the document
// modules write them: the header with its totals and open amount, each line
// stored and booked through the delta rule in the transaction of its post.

#include "documents/Bookings.h"

#include "core/app/Prompts.h"
#include "core/base/Currency.h"
#include "core/testsupport/DbTest.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace kh::test {

class KeepPrompts : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if ((buttons & kh::PromptNo) && nein.contains(text))
            return kh::PromptNo;
        if ((buttons & kh::PromptCancel) && nein.contains(text))
            return kh::PromptCancel;
        return (buttons & kh::PromptYes) ? kh::PromptYes : kh::PromptOk;
    }
    QStringList texts;
    QStringList nein;
};

struct LineSpec
{
    LineSpec(const char* kind, const char* article, double k, double m, double n, bool stock = true)
        : posart(QString::fromLatin1(kind)), artikel(QString::fromLatin1(article)), kolli(k), menge(m), netto(n),
          lager(stock)
    {
    }
    QString posart = QStringLiteral("A");
    QString artikel = QStringLiteral("4711");
    double kolli = 10;
    double menge = 10;
    double netto = 25;
    bool lager = true;
    bool adrart = true;
    QDate datum;      // empty: the document's date
};

class MaintenanceTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a document with its lines; returns its gross amount.
    kh::Currency document(const QString& kz, const QString& ba, qint64 nr, qint64 adresse, const QDate& datum,
                          const std::vector<LineSpec>& lines, int waehrung = 1, double faktor = 1, bool storno = false);
    // A part payment of a sales invoice: the payment row and the header's sums.
    void pay(qint64 nr, double betrag, const QDate& datum);
    // The rows of a table as text, ordered by all columns: compares contents.
    QStringList dump(const QString& table);
    double number(const QString& sql, const QVariantList& params = {});

    KeepPrompts prompts_;
    kh::BookingSwitches switches;
    kh::Prompts* previousPrompts = nullptr;
};

} // namespace kh::test
