/*
 * Holds the stocktaking table and its article lookups, and hooks the counted-figure rule into the
 * posting of changed rows, so that quantity and value are derived before the row is written.
 */
#include "stock/TDMBESTAND.h"

#include "stock/Stocktaking.h"

#include "core/app/ErrorTags.h"
#include "core/db/DataSet.h"

namespace kh {

TDMBESTAND* DMBESTAND = nullptr;

TDMBESTAND::TDMBESTAND(kh::db::Connection& conn)
    : DB(conn)
    , Tb_Inventur(conn, QStringLiteral("INVENTUR"))
    , QY_Hauptartikel(conn, QStringLiteral("SELECT * FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER=:Artikel"))
    , Qy_INVArtikel(conn, QStringLiteral("SELECT * FROM ARTIKEL WHERE AR_ARTIKELNUMMER=:IV_HAUPTARTIKEL"))
{
    Tb_Inventur.setName(QStringLiteral("Tb_Inventur"));
    Tb_Inventur.setIndexFieldNames(QStringLiteral("IV_HAUPTARTIKEL"));
    Qy_INVArtikel.setMasterSource(&Tb_Inventur);
    Tb_Inventur.BeforePost = [this](kh::db::DataSet& ds) {
        if (!ds.Modified())
            return;
        // An unset ekOption19 counts as off; calling the empty function would throw.
        withTag(QStringLiteral("BDDM-(0) "), [&] { countedFigures(ds, AutoMenge, ekOption19 && ekOption19()); });
    };
    // The first instance becomes the global one; the destructor clears the pointer only for that
    // instance.
    if (!DMBESTAND)
        DMBESTAND = this;
}

TDMBESTAND::~TDMBESTAND()
{
    if (DMBESTAND == this)
        DMBESTAND = nullptr;
}

void TDMBESTAND::InventurERASE()
{
    withTag(QStringLiteral("BDDM-(0) "), [&] {
        if (Tb_Inventur.Active())
            Tb_Inventur.Close();
        emptyInventur(DB);
    });
}

} // namespace kh
