#pragma once
// The document context every document window shares: the current direction
// and kind of the document being worked on, the cash-sale flag, whether a new
// document books stock, and the closing-date check.

#include <QChar>
#include <QDate>
#include <QString>
#include <QVariantList>

namespace kh {

struct DocumentContext
{
    QChar richtung;           // "V" sales, "E" purchase; null when none
    QChar art;                // "N" offer, "F" order, "L", "R", "G", "K", "B"; null when none
    bool barverkauf = false;  // cash sale, set by the cash-sale menu entry
    QVariantList kopfSnapshot; // header record before editing
    QVariantList posSnapshot;  // line record before editing
    // The lot chosen in the main-article search (0: none); document entry
    // copies it into the line. Every main-article search clears it first.
    qint64 gewaehltePartie = 0;

    void clear() { richtung = QChar(); art = QChar(); }
};

// SetBelegArt: the first character of each argument (an empty argument clears it).
void SetBelegArt(DocumentContext& context, const QString& richtung, const QString& art);

// The question asked before a complaint is entered.
QString complaintStockQuestion();

// SetBELagerKennzeichen: whether the sales document being created books stock.
// vkOptionen are the sales options; a complaint asks the user.
bool SetBELagerKennzeichen(const DocumentContext& context, const QString& vkOptionen);

// CheckBelegdatum: a document date on or after the closing date is open.
bool CheckBelegdatum(const QDate& belegDatum, const QDate& abgBis);

} // namespace kh
