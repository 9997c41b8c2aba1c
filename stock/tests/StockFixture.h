#pragma once
// Databases for the stock tests: the tables and views of the shipped
// structure file and procedure script that stock, deposit accounts, batches,
// stocktaking and availability touch, the booking and stock procedures
// registered, and prompts that answer yes and keep what was said.

#include "stock/tests/LotFixture.h"

#include "documents/Bookings.h"

#include <QDate>
#include <QString>

namespace kh::db { class Connection; }

namespace kh::test {

// A line written into BELEGPOS and booked as the document modules book it.
struct StockLine
{
    const char* kz = "V";
    const char* art = "L";
    const char* posart = "A";
    QString artikel = QStringLiteral("A1");
    qint64 adresse = 0;
    QDate datum = QDate(2024, 3, 15);
    double kolli = 1, menge = 1;
    bool lager = true, adrart = false;
    int posnr = 1;
    // Set when other programs write lines at the same time: finds the new line.
    QString tag;
};

// Each in one transaction of its own, with the line's bookings.
qint64 bookStockLine(kh::db::Connection& conn, const StockLine& l);
// Moves a booked line to another date.
void redateStockLine(kh::db::Connection& conn, qint64 id, const QDate& datum);
// Changes a booked line's packages and quantity.
void changeStockLine(kh::db::Connection& conn, qint64 id, double kolli, double menge);
// Changes a booked line's kind (an order taken over into a delivery: "B" to "L").
void retypeStockLine(kh::db::Connection& conn, qint64 id, const QString& art);
void deleteStockLine(kh::db::Connection& conn, qint64 id);

class StockDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    using Line = StockLine;
    qint64 book(const Line& l) { return bookStockLine(db(), l); }
    // Moves a booked line to another date, with its bookings.
    void redate(qint64 id, const QDate& datum) { redateStockLine(db(), id, datum); }

    // A row written straight into the database (no rules).
    void insert(const QString& table, Values values);

    QVariant scalar(const QString& sql, const QVariantList& params = {});
    double number(const QString& sql, const QVariantList& params = {});
    double article(const char* column, const QString& artikel = QStringLiteral("A1"));

    KeepingPrompts prompts;
};

} // namespace kh::test
