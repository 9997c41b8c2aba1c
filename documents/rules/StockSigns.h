#pragma once
// Which way a document line moves stock.
//
// One table decides it for every booking of the system: the sign s of a line
// by its direction (BP_KENNZEICHEN), its type (BP_BELEGART) and its kind
// (BP_POSART). The booking procedures apply it column by column:
//   stock columns (AR_BESTAND, AR_KOLLIBESTAND, AR_MASSE, the deposit and lot
//       stock derived from them) move by s;
//   sales columns (AR_VK*, AR_KOLLIVK, PA_VK*, PF_VKMENGE, AA_VK*) by -s, so a
//       delivery adds to what was sold and a credit note takes it back;
//   purchase columns (AR_EK*, AR_KOLLIEK, PA_EK*, PF_EKMENGE, AA_EK*) by +s, so a
//       delivery adds to what was bought and a credit note takes it back.
// Offers, sales orders and purchase orders have a sign too (the takeover books
// their lines with it when they become deliveries) but move no stock while
// they are what they are: see movesStock().

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

struct StockSignRow
{
    QChar richtung;    // 'V', 'E', 'L'; '*' any
    QChar belegart;    // type letter; '*' every other type of the direction
    QChar posart;      // 'T' text lines; '*' every other kind
    int sign;
    const char* why;
};

// The table itself, first match wins.
const StockSignRow* stockSignTable(int* count);

// The sign of a line; a direction other than V, E and L gives 0 (no program
// writes such lines, and a line nobody understands must not move stock).
int stockSign(const QString& richtung, const QString& belegart, const QString& posart = QStringLiteral("A"));

// False for the types that only promise goods: sales offers (N) and orders
// (F), purchase orders (B).
bool movesStock(const QString& richtung, const QString& belegart);

// The side a line books on and its sign there. Document lines book on their
// own direction with their own sign. Booked batch rows (direction L) have no
// document: a stock row books as a purchase receipt (Z, +1) or a sales issue
// (A, -1), so the purchase and sales columns count it; a deposit row books as
// the deposit line of a sales (BP_POSNR 0, the customer's account) or purchase
// (1, the supplier's account) document, with the sign negated (Z and A are
// seen from the address, the stored BP_LAGFAKT from the company).
struct BookedSide
{
    QString richtung;   // "V", "E", or the line's own direction
    int sign = 0;
};
BookedSide bookedSide(const QString& richtung, const QString& belegart, const QString& posart, int posnr);

// The sign of the table as an SQL expression over the line columns
// BP_KENNZEICHEN and BP_BELEGART (prefixed by alias when given), for lines of
// the kind posart; 0 for a direction the table does not know.
QString stockSignSql(QChar posart, const QString& alias = {});

// BP_LAGFAKT of the current line.
int GB_SETLAGERFAKTOR(kh::db::DataSet& line);

} // namespace kh
