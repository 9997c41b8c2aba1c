#pragma once
// The real purchase price of an order's purchase line, entered in the
// settlement: the purchase line is posted through the purchase module (its
// bookings take the change of value into stock article and supplier account
// once, the header and its open amount are rebuilt), the sales lines of the
// order's sales documents with the same reference take it as BP_EKPREIS
// (their BE_EKWERT rebuilt), and the order's values are computed again; one
// transaction. A purchase document under the document lock (handed over,
// paid, done, cancelled) is not changed.

#include "documents/rules/DocumentRulesContext.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kh {

class TDMBelegEK;
class TDMBelegVK;

struct SettlementServices
{
    std::function<DocumentRulesContext()> context;
    std::function<void(const QString& richtung, const QString& art)> setBelegArt;
    double homeFactor = 1.95583;
    // The supplier and customer master windows ("Lieferinfo", "Kundeninfo"),
    // standing on the given number; absent: the buttons do nothing.
    std::function<void(qint64 lieferant)> lieferantenFenster;
    std::function<void(qint64 kunde)> kundenFenster;
};

// Whether the purchase document is locked for the settlement ("gesperrt !").
bool EinkaufGesperrt(TDMBelegEK& ek, const SettlementServices& s, const QString& art, qint64 nummer);

// What the settlement may change on a purchase line: its reference number
// ("P-Nr"), pieces or kg per colli, quantity and purchase price.
struct EinkaufsPositionsWerte
{
    std::optional<kh::Currency> preis;
    std::optional<double> stKg, menge;
    std::optional<qint64> kst;
};

// Changes the purchase line BP_LFDNUMMER = lfdNummer of the purchase document
// as given and runs its follow-ups (an article line in stock: the sales lines
// with its reference number, stock article, supplier-article data) and the
// order's values; one transaction. False (nothing changed) when the document
// is locked or has no such line.
bool EinkaufspositionUebernehmen(TDMBelegEK& ek, TDMBelegVK& vk, const SettlementServices& s, const QString& art,
                                 qint64 nummer, const QVariant& lfdNummer, const EinkaufsPositionsWerte& werte);

// The purchase price of the line with reference number kst.
// False (nothing changed) when the document is locked or has no such line.
bool EinkaufspreisUebernehmen(TDMBelegEK& ek, TDMBelegVK& vk, const SettlementServices& s, const QString& art,
                              qint64 nummer, qint64 kst, kh::Currency preis);

} // namespace kh
