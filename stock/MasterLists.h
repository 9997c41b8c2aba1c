#pragma once
// Master-data lists. The selection-row lists ("Stammdatendruck" with stored
// selections) build their statement from rows of logic, column, operator,
// tick and two values; every value is bound when the statement runs, and the
// statement shown to the user has the values as quoted literals. The older
// lists by fixed criteria build one bound statement per tab.

#include "core/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kh {

// --- lists with stored selections ---------------------------------------------

struct StammdruckTabelle
{
    const char* eintrag;   // entry of the table combo
    const char* tabelle;   // table whose column names are offered
    const char* titel;     // report title
    const char* maske;     // template mask
};
// The thirteen tables offered, in combo order (index = position).
const QList<StammdruckTabelle>& stammdruckTabellen();
// The radio choices shown for a table (empty: no choice).
QStringList stammdruckWahlen(int tabelle);

struct SelektZeile
{
    QString logik = QStringLiteral("und");
    QString feld;
    QString op = QStringLiteral("= gleich");
    bool g = true;
    QString vonWert, bisWert;
};
struct SortZeile
{
    QString sortierung;
    QString art = QStringLiteral("absteigend");
};

struct StammdruckSQL
{
    QStringList zeilen;       // as shown: values as SQL string literals
    QString sql;              // as run: values as parameters
    QVariantMap werte;        // the parameters' values
    int abgelehnt = -1;       // the row (from 0) that stops the run, -1 none
    QString grund;            // why, for the message
    bool ok() const { return abgelehnt < 0; }
};

// The statement of a table (and radio choice, -1 none) from the rows. A ticked
// row with a column that is no plain name, an unknown operator or a
// parenthesis without its partner is refused. Base statements over two
// tables keep their join whatever the rows say.
StammdruckSQL stammdruckStatement(int tabelle, int wahl, const QList<SelektZeile>& zeilen,
                                  const QList<SortZeile>& sortierung, db::Engine engine);

// The stored texts of a selection: one line per row. ";" and "\" inside a
// value are written as "\;" and "\\"; lines without "\" read as they always
// did, part by part.
QString selektionText(const QList<SelektZeile>& zeilen);
QString sortierungText(const QList<SortZeile>& zeilen);
QList<SelektZeile> selektionAusText(const QString& text);
QList<SortZeile> sortierungAusText(const QString& text);

// The value as an SQL string literal: quoted, inner quotes doubled.
QString sqlLiteral(const QString& value);

// --- lists by fixed criteria -----------------------------------------------------

// The criteria of the tabs, as typed.
struct StammdatenKriterien
{
    int tab = 0;
    QString vonNr, bisNr;          // number range (tabs 0, 1, 6, 7; tab 2 article, tab 3 address)
    QString vonGruppe, bisGruppe;  // address group (0, 1, 6, 7), product group (2), main article (3)
    QString vonSuch, bisSuch;      // search name (0, 1, 6, 7)
    QString selektion;             // selection code
    int sortierung = 0;            // index of the sort choice, -1 none
    int wahl = -1;                 // radio choice of tabs 3, 4 and 7, -1 none
    bool ohneGesperrte = false, nurBestand = false;   // tab 2
    QString basisArt;              // tab 5: the code-list kind
    // The fields that filter only when filled: tabs 0 and 1 EG key, tab 2
    // shipping country, country of origin and brand name.
    QString vonEG, bisEG, vonVersand, bisVersand, vonUrsprung, bisUrsprung, vonMarke, bisMarke;
};

struct StammdatenSQL
{
    QStringList zeilen;
    QVariantMap werte;
};

// The statement of the active tab with its values bound. Throws
// std::invalid_argument with the conversion message for a number field that
// is no whole number; an empty number from-field is 0, an empty to-field has
// no upper end.
StammdatenSQL stammdatenStatement(const StammdatenKriterien& k);

// The pick list of a range edit: "Kunden", "Liefer", "ADGR", "EGS",
// "Artikel", "WGR", or empty when the field has none for the tab's choice.
// Fields: "Nr", "Gruppe", "Such", "EG", "Versand", "Ursprung", "Marke".
QString stammdatenPickliste(int tab, const QString& feld, int wahl);

// The print mask and the title of a tab.
std::pair<QString, QString> stammdatenMaske(int tab);

// The criteria values the report gets for a tab: names and values (empty
// lists for the tabs that hand none).
std::pair<QVariantList, QVariantList> stammdatenWerte(const StammdatenKriterien& k);

} // namespace kh
