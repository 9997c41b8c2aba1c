#pragma once
// The shared queries of the search dialogs (documents, address articles,
// lots) and the look-up lists (suppliers, customers, main articles,
// countries, routes, house banks, employees, groups, deposit types).

#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QString>

namespace kh {

class TDMSUCHEN
{
public:
    explicit TDMSUCHEN(kh::db::Connection& conn);
    ~TDMSUCHEN();
    TDMSUCHEN(const TDMSUCHEN&) = delete;
    TDMSUCHEN& operator=(const TDMSUCHEN&) = delete;

    kh::db::Query Qy_Pfandart, QY_LFNummer, Qy_LFName, Qy_KdNummer, Qy_KdName, Qy_HANummer, Qy_EG, Qy_Tour,
        Qy_HBank, Qy_MA, Qy_WGR, Qy_AGR, Qy_AdrArtikel, Qy_LFPartie, Qy_Beleg;
    kh::db::Table Tb_AdrArt, Tb_Beleg;

    // The document search's base statement: Qy_Beleg returns to it after
    // every close (the search rewrites the statement before it opens).
    QString SH_BELEG;
};

extern TDMSUCHEN* DMSUCHEN;

} // namespace kh
