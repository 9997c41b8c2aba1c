#pragma once
// The real purchase price of an order's purchase line, entered in the
// settlement: the purchase line is posted through the purchase module (its
// bookings take the change of value into stock article and supplier account
// once, the header and its open amount are rebuilt), the sales lines of the
// order's sales documents with the same reference take it as BP_EKPREIS
// (their BE_EKWERT rebuilt), and the order's values are computed again; one
// transaction. A purchase document under the document lock (handed over,
// paid, done, cancelled) is not changed.

#include "documents/DocumentRulesContext.h"

#include <QString>

#include <functional>

namespace kh {

class TDMBelegEK;
class TDMBelegVK;

struct SettlementServices
{
    std::function<DocumentRulesContext()> context;
    std::function<void(const QString& richtung, const QString& art)> setBelegArt;
    double homeFactor = 1.95583;
};

// Whether the purchase document is locked for the settlement ("gesperrt !").
bool EinkaufGesperrt(TDMBelegEK& ek, const SettlementServices& s, const QString& art, qint64 nummer);

// False (nothing changed) when the document is locked or has no such line.
bool EinkaufspreisUebernehmen(TDMBelegEK& ek, TDMBelegVK& vk, const SettlementServices& s, const QString& art,
                              qint64 nummer, qint64 kst, double preis);

} // namespace kh
