#pragma once
// What the line details of an order show about the master rows a line names:
// its deposit type (price, whether deposit is charged, whether it is kept in
// the address-article accounts, short name) and, for an article line, its
// main article (address-article flag and revenue account). Read by key
// without moving any dataset.

#include <QString>
#include <QVariant>

namespace kh::db {
class Connection;
}

namespace kh {

struct OrderLineMasterInfo
{
    bool pfandGefunden = false;
    QVariant pfandPreis;               // PF_PREIS
    bool mitPfandberechnung = false;   // PF_PFANDOK
    bool pfandAdrArt = false;          // PF_ADRART
    QString pfandKurz;                 // PF_KURZ

    bool artikelGefunden = false;
    bool artikelAdrArt = false;        // HA_ADR_VERFOLGUNG
    QVariant erloesKonto;              // HA_SPEZ_ERTRKTO
};

// The key a line names: its deposit number, and its main article when it is
// an article line ("A"); deposit and text lines name no main article.
struct OrderLineKeys
{
    QVariant pfandNr;
    QString hauptartikel;
    bool operator==(const OrderLineKeys&) const = default;
};

OrderLineMasterInfo readOrderLineMasterInfo(kh::db::Connection& conn, const OrderLineKeys& keys);

// The captions of the price kinds BP_PREISART 0..3; empty for other values.
QString preisartText(int preisart);

} // namespace kh
