#pragma once
// The rules the search dialogs share, as plain functions: "begins with" on a
// dataset in its current order, the visibility of the lot grid of the
// main-article search, the lot filter choice, the document-search filter
// on a column and the document-info captions.

#include <QChar>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kh::db { class DataSet; class Query; }

namespace kh {

// Whether value begins with text, case ignored; a number compares by its
// decimal text (12 begins with "1"), so a number column is searched in its
// number order. An empty text begins every value.
bool beginntMit(const QVariant& value, const QString& text);

// Moves to the first row, in the dataset's current order, whose field begins
// with text. Without a match (or with an empty text) the row stays; answers
// whether it moved.
bool LocateBeginntMit(kh::db::DataSet& dataset, const QString& field, const QString& text);

// Character n (1-based) of an option string is "1".
bool optionAn(const QString& options, int n);

// The lot grid of the main-article search: only with lot management, never
// for orders (F) nor purchases (E); offers (N) need sales option 70; then
// sales option 50 decides.
bool partieGridSichtbar(bool partieverwaltung, QChar richtung, QChar art, bool vkOption50, bool vkOption70);

// The filter choice of the lot search.
enum class PartieAuswahl { AlleArtikel = 0, MitBestand = 1, OhneBestand = 2, Erledigt = 3 };
// Sets the lot query's stock and done parameters for the choice; "alle
// Artikel" without a supplier changes nothing (answers false then).
bool setzePartieAuswahl(kh::db::Query& lots, PartieAuswahl auswahl, qint64 lieferant);

// The document-info caption by direction and type ("Beleginfo" otherwise).
QString belegInfoCaption(const QString& richtung, const QString& art);

// The condition the document search adds for "Filter auf Spalte": the
// answer is bound as a value, never put into the statement. fehler names
// what was wrong with the answer ("ungültiges Datum", "ungültige Eingabe");
// an empty condition without fehler only reopens the list.
struct BelegSpaltenFilter
{
    QString bedingung;   // "AND ..." with ? placeholders
    QVariantList werte;
    QString fehler;
};
BelegSpaltenFilter belegSpaltenFilter(const QString& feld, const QString& antwort);

// A table condition (positional ?) for the rows whose field begins with
// text, case ignored; % and _ of the text are plain characters.
struct Bedingung
{
    QString sql;
    QVariantList werte;
};
Bedingung beginntMitBedingung(const QString& feld, const QString& text);

// A German date "TT.MM.JJJJ" (also two-digit years); invalid when it is none.
QDate deutschesDatum(const QString& text);

} // namespace kh
