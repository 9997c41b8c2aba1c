#pragma once
// The address-article module: customers, suppliers, main articles and the
// four views on ADRARTIKEL (what a customer buys / a supplier delivers, seen
// from the address or from the article), plus the graduated prices of a
// customer for one article (table PREISE, levels 1 .. 10).

#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QString>

namespace kh {

class TDMADRART
{
public:
    explicit TDMADRART(kh::db::Connection& conn);
    TDMADRART(const TDMADRART&) = delete;
    TDMADRART& operator=(const TDMADRART&) = delete;

    kh::db::Connection& connection() const { return m_conn; }

    kh::db::Table Tb_Kunden, Tb_Lieferanten, Tb_Hauptartikel, Tb_Artikel;
    // Address side (master: customer / supplier) and article side (master: main article).
    kh::db::Table Tb_AdrArtKD, Tb_AdrArtLF, Tb_ArtAdrKD, Tb_ArtAdrLF;
    kh::db::Query Qy_AAPreise;

private:
    void setupView(kh::db::Table& view, kh::db::DataSet& master, const QString& masterField,
                   const QString& detailField, const QString& typ, const QString& tag);
    kh::db::Connection& m_conn;
};

// The module created at start-up (nullptr before / when its creation failed).
extern TDMADRART* DMADRART;

inline constexpr int MaxPreisStufen = 10;

// Adds every missing level 1 .. 10 of the customer's graduated prices for
// the article (price and quantity 0). Two stations running it at once create
// each level once. Returns the levels added.
QList<int> AAPreiseZehnAnlegen(kh::db::Connection& conn, qint64 adresse, const QString& artikel);

// Adds the level after the highest one present (1 on an empty list); 0 when
// that would be above 10 ("weiterer Preis nicht möglich"), nothing added.
int AAPreisNeuAnlegen(kh::db::Connection& conn, qint64 adresse, const QString& artikel);

// "Staffelpreise": only for a customer relation whose article has price unit 3 (m²).
bool StaffelpreiseMoeglich(bool kundenSeite, const QVariant& preisart);

} // namespace kh
