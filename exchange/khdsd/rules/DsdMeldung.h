#pragma once
// The packaging-levy report of KHDSD without windows: the criteria as the
// window's edits hold them, the preparation of the result (summed per
// material or line by line, every bound from a criterion) and the value row
// of the printed list's header.

#include <QDate>
#include <QString>

#include <utility>

namespace kh {
class TDMQUERY;
class TDMGLOBAL;
}

namespace kh::khdsd {

enum class Modus { SummeJeMaterialart = 0, Einzelpositionen = 1 };

struct DsdKriterien
{
    QDate vonDatum, bisDatum;
    // The texts of the edits; numbers are read when the result is prepared.
    QString vonWgr = QStringLiteral("0"), bisWgr = QStringLiteral("9999");
    QString vonKunde = QStringLiteral("0"), bisKunde = QStringLiteral("999999");
    QString vonAdrGr = QStringLiteral("0"), bisAdrGr = QStringLiteral("9999");
};

// The first and the last day of the month of day.
std::pair<QDate, QDate> monatsgrenzen(const QDate& day);

// Closes the result query, gives it the statement of the mode and the
// criteria as bound values (all bounds inclusive) and opens it. A criterion
// that is no whole number throws std::invalid_argument before anything is
// opened: the result stays closed.
void Aufbereiten(TDMQUERY& q, Modus modus, const DsdKriterien& k);

// The value row of the list header: the eight criteria texts under the names
// the templates use (dates as "dd.MM.yyyy").
void WerteBerechnen(TDMGLOBAL& g, const DsdKriterien& k);

} // namespace kh::khdsd
