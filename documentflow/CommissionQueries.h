#pragma once
// The three commission lists of a period: by employee (PROVMA), by customer
// (PROVKD) and by supplier (PROVLF), each limited to a number range, and
// "Starten" opening those whose box "Daten aufbereiten" is checked.

#include "core/db/Query.h"

#include <QDate>

#include <functional>

namespace kh {

struct CommissionRange
{
    bool aufbereiten = true;
    qint64 von = 0;
    qint64 bis = 0;
};

struct CommissionSelection
{
    QDate von, bis;
    CommissionRange mitarbeiter{true, 1, 10};
    // Customers from range "K" and suppliers from range "L" by default
    // (callers preset them from the number ranges).
    CommissionRange kunden{true, 10000, 69000};
    CommissionRange lieferanten{true, 70000, 79999};
};

// The period of this month up to today, and the customer and supplier ranges
// "K" and "L" of the number ranges (the fixed ranges where a range is missing).
CommissionSelection commissionPresets(kh::db::Connection& conn, const QDate& today);

class CommissionQueries
{
public:
    explicit CommissionQueries(kh::db::Connection& conn);

    kh::db::Query Qy_Provision_MA;
    kh::db::Query QY_Provision_KD;
    kh::db::Query QY_Provision_LF;

    // Opens the lists in the order suppliers, customers, employees; step(text)
    // reports each ("Aufbereitung Lieferantenprovisionen", ...).
    void Starten(const CommissionSelection& s, const std::function<void(const QString&)>& step = {});
    void Schliessen();
};

} // namespace kh
