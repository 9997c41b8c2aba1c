#pragma once
// The open-item lists by due date: receivables (view OPLISTEKD) or payables
// (OPLISTELI) due up to a date, optionally of some payment kinds and an
// address range, in one of four orders. Every value is bound.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kh::db { class DataSet; class Query; }

namespace kh {

// The orders of "Sortierung", in their order.
const QStringList& opListenSortierungen();

struct OPListenAuswahl
{
    bool forderungen = true;      // "Forderungen", else "Verbindlichkeiten"
    QString faelligkeit;          // the text of "Fälligkeit bis"
    QList<int> zahlarten;         // the ticked kinds, in list order; none: any
    QString vonAdresse, bisAdresse;
    int sortierung = 0;           // index into opListenSortierungen()
};


// The payment kinds to offer from the code-list rows "ZA" (KH_A1 the name,
// KH_IND1 the kind number), in the rows' order; a row whose number is no
// whole number is left out.
QList<QPair<QString, int>> opZahlarten(kh::db::DataSet& zahlarten);

// Writes the statement and its values into query (closed first). False,
// with nothing run, when the due date is no date: "ungültiges Datum" is
// then the caller's notice. An address that is no whole number throws.
bool OPListeSetzen(kh::db::Query& query, const OPListenAuswahl& auswahl);

} // namespace kh
