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
    // The stock flag of new documents as last decided, and the kind it was
    // decided for (null: none yet): a complaint is asked once, and its
    // new headers and lines take that answer.
    bool lagerwirksam = true;
    QChar lagerwirksamRichtung;
    QChar lagerwirksamArt;
    bool lagerwirksamBarverkauf = false;

    void clear()
    {
        richtung = QChar();
        art = QChar();
        lagerwirksam = true;
        lagerwirksamArt = QChar();
    }
};

// SetBelegArt: the first character of each argument (an empty argument clears it).
void SetBelegArt(DocumentContext& context, const QString& richtung, const QString& art);

// The question asked before a complaint is entered.
QString complaintStockQuestion();

// SetBELagerKennzeichen: whether the document being created books stock.
// vkOptionen are the sales options; a complaint asks the user.
bool SetBELagerKennzeichen(const DocumentContext& context, const QString& vkOptionen);

// Decides the stock flag of new documents of the current kind (a complaint
// asks) and keeps it with the kind in the context.
bool decideStockFlag(DocumentContext& context, const QString& vkOptionen);
// The stock flag a new header of the current kind takes: the one kept when
// it was decided for this kind, else decided now.
bool keptStockFlag(DocumentContext& context, const QString& vkOptionen);

// CheckBelegdatum: a document date on or after the closing date is open.
bool CheckBelegdatum(const QDate& belegDatum, const QDate& abgBis);

} // namespace kh
