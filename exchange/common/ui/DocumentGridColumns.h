/*
 * Pairs database field names with grid titles, one constant table per grid. The order of entries
 * is the order of columns, and other code relies on positions.
 */
#pragma once
// The columns the exchange windows show of documents and their lines, in the
// database and as read from an exchange file.

namespace kh::exchange {

// DocumentBrowser.cpp reads field as Latin-1 and title as UTF-8, so umlauts belong in titles only.
struct Spalte
{
    const char* field;
    const char* title;
};

// BE_NUMMER has to stay at index 3, because DocumentBrowser::currentField falls back to that
// column.
inline constexpr Spalte kBelegSpalten[] = {{"BE_ERLEDIGT", "OK"},       {"BE_KENNZEICHEN", "K"},   {"BE_BELEGART", "A"},
                                           {"BE_NUMMER", "Beleg-Nr."},  {"BE_DATUM", "Belegdatum"}, {"BE_NAME1", "Kundenname"},
                                           {"BE_NETTO", "Nettobetrag"}, {"BE_BRUTTO", "Bruttobetrag"}};
inline constexpr Spalte kPosSpalten[] = {{"BP_HAUPTARTIKEL", "Artikel-Nr."}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                                         {"BP_KART_ANZAHL", "Kolli"},        {"BP_ST_KG", "Stck/kg"},
                                         {"BP_MENGE", "Menge"},              {"BP_EINZELPREIS", "E.-Preis"},
                                         {"BP_NETTO", "Nettowert"}};
// Has no done flag, so the kind is at index 1 and the number at index 2, the positions
// DocumentImportPane reads from its upper grid.
inline constexpr Spalte kImpBelegSpalten[] = {{"BE_KENNZEICHEN", "K"},     {"BE_BELEGART", "A"},
                                              {"BE_NUMMER", "Bel.-Nummer"}, {"BE_DATUM", "Bel.-Datum"},
                                              {"BE_NAME1", "Kundenname"},  {"BE_NETTO", "Nettowert"},
                                              {"BE_BRUTTO", "Bruttowert"}};

} // namespace kh::exchange
