#pragma once
// The columns of the field-sales window's grids and the filling of the
// grids that show rows of the exchange files and of plain statements.

#include "exchange/common/ExchangeFile.h"

#include <QVariantMap>

#include <span>
#include <vector>

class QTableWidget;

namespace kh::khaussendienst {

struct Spalte
{
    const char* field;
    const char* title;
};

inline constexpr Spalte kBelegSpalten[] = {{"BE_ERLEDIGT", "OK"},       {"BE_KENNZEICHEN", "K"},   {"BE_BELEGART", "A"},
                                           {"BE_NUMMER", "Beleg-Nr."},  {"BE_DATUM", "Belegdatum"}, {"BE_NAME1", "Kundenname"},
                                           {"BE_NETTO", "Nettobetrag"}, {"BE_BRUTTO", "Bruttobetrag"}};
inline constexpr Spalte kPosSpalten[] = {{"BP_HAUPTARTIKEL", "Artikel-Nr."}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                                         {"BP_KART_ANZAHL", "Kolli"},        {"BP_ST_KG", "Stck/kg"},
                                         {"BP_MENGE", "Menge"},              {"BP_EINZELPREIS", "E.-Preis"},
                                         {"BP_NETTO", "Nettowert"}};
inline constexpr Spalte kImpBelegSpalten[] = {{"BE_KENNZEICHEN", "K"},     {"BE_BELEGART", "A"},
                                              {"BE_NUMMER", "Bel.-Nummer"}, {"BE_DATUM", "Bel.-Datum"},
                                              {"BE_NAME1", "Kundenname"},  {"BE_NETTO", "Nettowert"},
                                              {"BE_BRUTTO", "Bruttowert"}};
inline constexpr Spalte kZahlSpalten[] = {{"ZA_BELEG", "Beleg"},
                                          {"ZA_BELEGDATUM", "Belegdatum"},
                                          {"ZA_ADRESSNR", "AdressNr"},
                                          {"ZA_HINWEIS", "Hinweis"},
                                          {"ZA_ZAHLBETRAG", "Zahlbetrag"}};
inline constexpr Spalte kImpZahlSpalten[] = {{"ZA_ADRESSNR", "Adress-Nr."}, {"ZA_BELEG", "Beleg"},
                                             {"ZA_BELEGDATUM", "Belegdatum"}, {"ZA_FALLDAT", "Fälligkeit"},
                                             {"ZA_DATUM", "Zahldatum"},     {"ZA_HINWEIS", "Hinweis"},
                                             {"ZA_ZAHLBETRAG", "Zahlbetrag"}};

// A value as a grid shows it (dates "dd.MM.yyyy", amounts with two decimals).
QString cellText(const QVariant& v);
// Fills t with the columns of spalten from rows (values by upper-case column name).
void fill(QTableWidget* t, const std::vector<QVariantMap>& rows, std::span<const Spalte> spalten);
// The rows of an exchange file by upper-case column name.
std::vector<QVariantMap> recordsOf(const std::vector<kh::exchange::ExchangeRecord>& rows);

} // namespace kh::khaussendienst
