#pragma once
// "Belegjournal": the document headers of one direction by kinds, number,
// address and date ranges, four switches and a sort, read from the view
// BELEGJOURNAL. The statement is built twice from one choice: with bound
// values to run, and with the values written out for the user to read and
// change ("SQL-Script").

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kh {

namespace db { class Query; }

struct BelegjournalAuswahl
{
    bool einkauf = false;            // "Einkauf" (E), else "Verkauf" (V)
    bool arten[5] = {};              // the kind list's lines 0..4, checked or not
    QString vonBeleg, bisBeleg;      // number edits as typed
    QString vonAdresse, bisAdresse;
    QString vonDatum, bisDatum;      // date edits as typed ("31.12.2026")
    QString vonLieferdatum, bisLieferdatum;
    bool nurOP = false;              // "Nur OP`s anzeigen"
    bool ohneStorno = false;         // "ohne stornierte Belege"
    bool nichtGedruckt = false;      // "nur nicht gedruckte Belege"
    bool nurFibu = false;            // "FIBU-Journal"
    int sortierung = 0;              // entry of the sort choice
};

// The captions of the sort choice, entry by entry.
const QStringList& belegjournalSortierungen();

// The letter of line 0..4 of the kind list in the direction.
QChar belegjournalArt(bool einkauf, int line);
// Caption of line 0 after the direction changed.
QString belegjournalErsteZeile(bool einkauf);

int belegjournalArtenGewaehlt(const BelegjournalAuswahl& a);

struct BelegjournalAnweisung
{
    QStringList zeilen;
    QVariantMap werte;   // the named values of the bound lines
};

// literal: the values written into the text (numbers as whole numbers,
// dates as SQL date literals); else ":Name" markers with their values.
BelegjournalAnweisung belegjournalAnweisung(const BelegjournalAuswahl& a, bool literal);

// Builds the bound statement into the query and opens it.
void belegjournalOeffnen(db::Query& query, const BelegjournalAuswahl& a);

} // namespace kh
