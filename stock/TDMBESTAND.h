#pragma once
// The stocktaking data module: the rows of INVENTUR, the main article of a
// row appended by hand, the stock articles of the current row, and the
// counted-figure rule applied before a changed row is posted.

#include "core/db/Query.h"
#include "core/db/Table.h"

#include <functional>

namespace kh {

class TDMBESTAND
{
public:
    explicit TDMBESTAND(kh::db::Connection& conn);
    ~TDMBESTAND();

    kh::db::Connection& DB;
    kh::db::Table Tb_Inventur;
    kh::db::Query QY_Hauptartikel;
    kh::db::Query Qy_INVArtikel;
    bool AutoMenge = false;
    std::function<bool()> ekOption19;   // purchase option 19

    // Empties INVENTUR (it needs the table alone; the rows of this program
    // are closed first). Errors "BDDM-(0) ".
    void InventurERASE();
};

// The instance of the program (null until created).
extern TDMBESTAND* DMBESTAND;

} // namespace kh
