#pragma once
// The number ranges as the parameter window shows them: fourteen lines, each
// bound to one (TYP, ART) of NUMMERNNEU, read and stored together.

#include <QList>
#include <QString>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

struct NummernZeile
{
    QString gruppe;  // "Wareneingang", "Warenausgang", "Stammdaten" or empty
    QString zeile;   // "Bestellungen", ...
    QString typ;
    QString art;     // ignored for the types L, K and P
    qint64 von = 0;
    qint64 bis = 0;
    qint64 lfd = 0;
};

// The lines of the page in their order.
QList<NummernZeile> nummernZeilen();
// Whether a row (TYP, ART) of the table belongs to a line.
bool nummernZeilePasst(const NummernZeile& z, const QString& typ, const QString& art);

// NummernLesen: the numbers of every row that matches a line (a later row
// overwrites an earlier one); the query is closed afterwards in every case.
void NummernLesen(kh::db::DataSet& qyNummer, QList<NummernZeile>& zeilen);
// NummernSchreiben: every matching row gets its line's numbers; rows that
// match no line stay as they are. The caller runs it inside one transaction.
void NummernSchreiben(kh::db::DataSet& qyNummer, const QList<NummernZeile>& zeilen);

// The lines that break VON <= LFD <= BIS ("0" as last number means that none
// was drawn yet and the range starts at VON). A BIS of 0 or below means the
// range has no upper end, as the drawing of numbers reads it.
QList<NummernZeile> ungueltigeBereiche(const QList<NummernZeile>& zeilen);
// The lines whose last number lies below a number already used in that range.
QList<NummernZeile> unterVerwendeterNummer(kh::db::Connection& conn, const QList<NummernZeile>& zeilen);

} // namespace kh
