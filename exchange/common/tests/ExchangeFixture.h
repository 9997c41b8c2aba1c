#pragma once
// A tenant for the exchange tests: the document, master-data and balance
// tables, the booking procedures, customers 1001/1002, deposit types 3 (kept
// in stock) and 4 (not kept), and helpers that put delivery notes with lines
// into it.

#include "core/testsupport/DbTest.h"

#include <QString>
#include <QVariantMap>

namespace kh::test {

// The tables, procedures and master data of the exchange tenant.
void seedExchangeTenant(kh::db::Connection& conn);

class ExchangeDbTest : public DbEngineTest
{
protected:
    void SetUp() override;

    // A document header; more values overwrite the defaults.
    void note(qint64 nummer, const QVariantMap& more = {}, const QString& art = QStringLiteral("L"));
    // An article line of the note (10 colli, 10 kg at 2.50).
    void articleLine(qint64 nummer, const QString& artikel, const QVariantMap& more = {});
    // A deposit line of the note (type pfand, colli).
    void depositLine(qint64 nummer, int pfand, double kolli, const QVariantMap& more = {});
    // Deletes the notes (headers and lines) of direction V, type L.
    void removeNotes();
    double number(const QString& sql, const QVariantList& params = {});
    QString exportDir();
    QString importDir();
};

} // namespace kh::test
