#pragma once
// Customer and supplier turnover: the address list, the documents of the
// current address in a period, and the lines of the current document, each
// following the one before. Credit notes count negative in the net and gross
// values; the VAT per rate is the document header's.

#include "core/db/Table.h"

#include <QDate>

namespace kh {

class TDMKLUMSATZ
{
public:
    explicit TDMKLUMSATZ(kh::db::Connection& conn);
    ~TDMKLUMSATZ();
    TDMKLUMSATZ(const TDMKLUMSATZ&) = delete;
    TDMKLUMSATZ& operator=(const TDMKLUMSATZ&) = delete;

    kh::db::Table Tb_Kunden, Tb_BelegKunde, Tb_BelegPosKunde;
    kh::db::Table Tb_Lieferant, Tb_BelegLief, Tb_BelegPosLief;

    // The period of the documents of the customers' (or suppliers') chain,
    // dates bound; sales leave out offers and orders, purchases orders.
    void Filtersetzen(bool kunden, const QDate& von, const QDate& bis);
    // Opens the chain (address list, documents, lines).
    void oeffnen(bool kunden);
    void schliessen(bool kunden);

    kh::db::Table& adressen(bool kunden) { return kunden ? Tb_Kunden : Tb_Lieferant; }
    kh::db::Table& belege(bool kunden) { return kunden ? Tb_BelegKunde : Tb_BelegLief; }
    kh::db::Table& positionen(bool kunden) { return kunden ? Tb_BelegPosKunde : Tb_BelegPosLief; }
};

extern TDMKLUMSATZ* DMKLUMSATZ;

} // namespace kh
