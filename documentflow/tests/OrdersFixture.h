#pragma once
// Databases for the order tests: the document, order and master tables of
// the shipped structure file on each engine, the number, price and order
// procedures registered, customer 10001, supplier 70001, main article A1 with
// deposit type 3, tax key 1 at 7 %, the standard number ranges, and an order
// module set up as the program does it.

#include "documentflow/TDMAUFTRAG.h"
#include "documents/tests/OptionString.h"

#include "core/tests/app/AnsweringPrompts.h"
#include "core/testsupport/DbTest.h"

#include <QStringList>

#include <initializer_list>
#include <memory>

namespace kh::test {

class OrdersDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QString options(std::initializer_list<int> on) { return optionString(on); }
    static kh::DocumentRulesContext baseContext();
    std::unique_ptr<kh::TDMAUFTRAG> makeModule(kh::db::Connection* conn = nullptr);
    // A stored order for customer 10001 and supplier 70001; returns its number.
    qint64 newOrder(kh::TDMAUFTRAG& m);
    // Appends and posts a line of the current order.
    void addLine(kh::TDMAUFTRAG& m, const QString& posart, double kolli, double preis, qint64 pfandNr = 0,
                 const QString& art = QString());
    void setRange(const QString& typ, const QString& art, qint64 von, qint64 bis, qint64 lfd);
    qint64 counter(const QString& typ, const QString& art);
    double number(const QString& sql, const QVariantList& params = {});

    QString vkOptionen;
    AnsweringPrompts prompts;
    int beeps = 0;
    std::unique_ptr<kh::db::Table> lieferStamm;
};

const QStringList& orderTestTables();

} // namespace kh::test
