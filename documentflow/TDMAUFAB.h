#pragma once
// The order settlement's values: for each order the goods and deposit values
// of its sales documents (AU_WERT3, AU_WERT4) and of its purchase documents
// (AU_WERT1, AU_WERT2), found through BE_URAUFTRAG. Goods value is the sum of
// the article lines' BP_NETTO, deposit value that of the deposit lines (the
// document's BE_PFANDWERT); each document's sums are taken into the home
// currency by the document rules' conversion and added as Currency. One
// transaction per order; an order that another user holds is reported and
// left as it was.

#include "core/base/Currency.h"
#include "core/db/Table.h"
#include "core/report/DataPipeline.h"

#include <functional>

namespace kh {

struct OrderValues
{
    Currency ekWare, ekPfand, vkWare, vkPfand;   // AU_WERT1 .. AU_WERT4
};

// The values of order `auNr` from the documents as stored.
OrderValues orderValues(kh::db::Connection& conn, qint64 auNr, double homeFactor);

class TDMAUFAB
{
public:
    TDMAUFAB(kh::db::Connection& conn, std::function<double()> homeFactor = {});

    kh::db::Table Tb_Auftrag;
    // Orders, purchase and sales documents and their lines for the list
    // templates; the settlement window binds and shows them while it is open.
    kh::report::Pipeline BDEP{QStringLiteral("BDEP")};
    kh::report::Pipeline BDEP_EK{QStringLiteral("BDEP_EK")};
    kh::report::Pipeline BDEP_VK{QStringLiteral("BDEP_VK")};
    kh::report::Pipeline BDEP_VKP{QStringLiteral("BDEP_VKP")};
    kh::report::Pipeline BDEP_EKP{QStringLiteral("BDEP_EKP")};

    // The values of the current order (message and false when it is locked).
    bool AufbereitenAUFTRAG();
    // "Alle Aufträge rechnen": every order from the first; progress(done, total)
    // answers false to stop. Returns the number of orders computed.
    int AlleAuftraegeRechnen(const std::function<bool(int done, int total, qint64 auNr)>& progress = {});

private:
    kh::db::Connection& m_conn;
    std::function<double()> m_homeFactor;
};

extern TDMAUFAB* DMAUFAB;

} // namespace kh
