#pragma once
// The columns of the field-sales window's payment grids (those of documents
// and lines are the exchange windows' own) and the filling of the grids that
// show rows of the exchange files and of plain statements.

#include "exchange/common/ExchangeFile.h"
#include "exchange/common/ui/DocumentGridColumns.h"

#include <QVariantMap>

#include <span>
#include <vector>

class QTableWidget;

namespace kh::khaussendienst {

using kh::exchange::Spalte;
using kh::exchange::kBelegSpalten;
using kh::exchange::kImpBelegSpalten;
using kh::exchange::kPosSpalten;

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
