#pragma once
// Rules of the stock-article list "Lager/Partien": the row colour by stock
// state, the display options, the status-bar texts of the main article, the
// "begins with" filter and the placement kept in the user's KISTENHOF.INI.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kh::db { class DataSet; class Table; }

namespace kh {

// Text colour of a stock-article row: a locked article is orange whatever
// its stock; otherwise blue below 0, red at 0, black above. No stock counts as 0.
QColor LagerFarbe(const QVariant& gesperrt, const QVariant& bestand);

inline const QColor LagerOrange{255, 128, 64};

// The entries of "Anzeigeoptionen" in their order.
const QStringList& LagerAnzeigeOptionen();
inline constexpr int LagerOptionMitBestand = 1;
// Sets the display option's fixed condition on the stock table (0 "Alle":
// none) and refreshes it; an index outside the list changes nothing.
void LagerAnzeigeSetzen(kh::db::Table& artikel, int option);

// The eleven status-bar panels: "EK: " + purchase price, "P1: " .. "P10: "
// with the main article's prices, each in German money format ("1.234,50").
QStringList LagerStatusTexte(kh::db::DataSet& hauptartikel);

// Limits a table to the rows whose field begins with text (case ignored,
// "%" and "_" taken literally); empty text lifts the limit.
void BeginntMitFiltern(kh::db::Table& table, const QString& field, const QString& text);

// Moves the lots to the lot whose number (PA_NUMMER) is the typed number;
// false (row kept) for no match or no number.
bool PartieSuchen(kh::db::DataSet& partien, const QString& text);

// Placement and grid heights of the window in the user's KISTENHOF.INI,
// section "Frm_Artikel".
struct LagerPlatz
{
    QRect geometrie;          // empty: none stored
    int artikelHoehe = -1;    // "DBArtikelGrid.Height", -1: none stored
    int partieHoehe = -1;     // "DBG_Partie.Height"
};
LagerPlatz LagerPlatzLesen(const QString& userDirectory);
bool LagerPlatzSchreiben(const QString& userDirectory, const LagerPlatz& platz);

} // namespace kh
