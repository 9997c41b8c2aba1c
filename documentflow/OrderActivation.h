#pragma once
// Activating a brokerage order: its purchase document to the supplier and its
// sales document to the customer, each with a copy of the order lines and
// BE_URAUFTRAG pointing back, then the order row done. Everything happens in
// one transaction through the purchase and sales document modules (their
// numbering and bookings included): a failure leaves no document, booking or
// counter change and the order open. The order row is re-read under its row
// lock first, so two users cannot activate one order twice. The automatic
// deposit lines of both modules are off for the run (the order's own deposit
// lines are copied), and they and the current document kind are restored in
// any case.

#include "documents/rules/DocumentRulesContext.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMAUFTRAG;
class TDMBelegEK;
class TDMBelegVK;
class TDMPROCS;

struct ActivationServices
{
    // Options (sales options 38 and 40, purchase option 9) and the user.
    std::function<DocumentRulesContext()> context;
    // Sets the current document kind.
    std::function<void(const QString& richtung, const QString& art)> setBelegArt;
    // Switches the automatic deposit lines of sales (option 9) and purchase
    // (option 6); returns whether each was on before.
    std::function<std::pair<bool, bool>(bool vk, bool ek)> pfandAutomatik;
    // Today (the day the order is done).
    std::function<QDate()> heute;
};

class OrderActivation
{
public:
    OrderActivation(TDMAUFTRAG& auftrag, TDMBelegEK* ek, TDMBelegVK* vk, ActivationServices services);
    // The order module the run works on (its current order).
    TDMAUFTRAG& auftrag() { return m_auftrag; }

    // Purchase type "" (none), "B", "L" or "R"; sales type "" (none), "L" or "R".
    // Shows the refusals ("Markieren Sie erst eine oder mehrere Belegarten !",
    // "Auftrag bereits erledigt !", "Belegnummer schon vorhanden -
    // Nummernkreise prüfen") and answers false; errors are thrown with their
    // step's tag after everything was rolled back.
    bool Ausloesen(const QString& ekArt, const QString& vkArt,
                   const std::function<void(const QString& text, int percent)>& progress = {});

    qint64 EKNummer = 0;
    qint64 VKNummer = 0;

private:
    void einkauf(const QString& art, const std::function<void(const QString&, int)>& progress);
    void verkauf(const QString& art, const std::function<void(const QString&, int)>& progress);
    void kopfZuweisen(kh::db::DataSet& kopf, bool einkauf);
    void posZuweisen(kh::db::DataSet& pos, kh::db::DataSet& kopf, bool einkauf);
    void reloadModules();

    TDMAUFTRAG& m_auftrag;
    TDMBelegEK* m_ek;
    TDMBelegVK* m_vk;
    ActivationServices m_services;
};

} // namespace kh
