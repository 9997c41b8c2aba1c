#pragma once
// Databases for the stock tests: the tables and views of the shipped
// structure file and procedure script that stock, deposit accounts, batches,
// stocktaking and availability touch, the booking and stock procedures
// registered, and prompts that answer yes and keep what was said.

#include "stock/tests/LotFixture.h"

#include "documents/Bookings.h"

#include <QDate>
#include <QString>

namespace kh::test {

class StockDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A line written into BELEGPOS and booked as the document modules book it.
    struct Line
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
    };
    qint64 book(const Line& l);
    // Moves a booked line to another date, with its bookings.
    void redate(qint64 id, const QDate& datum);

    // A row written straight into the database (no rules).
    void insert(const QString& table, Values values);

    QVariant scalar(const QString& sql, const QVariantList& params = {});
    double number(const QString& sql, const QVariantList& params = {});
    double article(const char* column, const QString& artikel = QStringLiteral("A1"));

    KeepingPrompts prompts;
};

} // namespace kh::test
