#pragma once
// The balances a set of document lines must have produced, computed again in
// memory: every line is run through the delta rule (planLineBookings) as if
// it were posted now, and the planned calls go into a ledger instead of the
// database (the same rule, a second sink). The data check compares the
// stored balances with it; the year-end deletion moves what it deletes from
// the movement columns into the carry-over with it.
//
// A balance counts only the lines after its cut-off (documents/rules/CutOff.h).

#include "documents/Bookings.h"
#include "documents/rules/CutOff.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>

namespace kh::db { class Connection; }

namespace kh {

// What one line books into the balances the checks look at.
struct ArticleEffect
{
    QString artikel;
    double bestand = 0;      // AR_BESTAND
    double kolli = 0;        // AR_KOLLIBESTAND
    bool sales = false;      // the movement columns: AR_VKMENGE/AR_KOLLIVK, else AR_EKMENGE/AR_KOLLIEK
    double menge = 0;        // what the movement column moved
    double kolliMovement = 0;
};
struct AccountEffect
{
    QString typ;             // AA_TYP: K or L
    QString art;             // AA_ART: A or P
    qint64 adresse = 0;
    QString artikel;         // AA_HARTNR
    bool sales = false;      // AA_VKMENGE, else AA_EKMENGE
    double menge = 0;        // what the movement column moved (AA_BESTAND moves alike)
};
struct LineEffects
{
    std::vector<ArticleEffect> articles;
    std::vector<AccountEffect> accounts;
};

// The effects of a line as it was posted. Each balance is booked on the side
// the booking procedures give the line (bookedSide): a booked batch row
// (direction L) moves the purchase or sales columns and, for a deposit row
// with an address, the customer's (BP_POSNR 0) or supplier's (1) account.
LineEffects lineEffects(const BookingLine& line, const BookingSwitches& switches);

// The switches a line was booked with: document lines those of their
// direction (replaySwitches), booked batch rows those of the batch booking.
const BookingSwitches& switchesOf(const BookingLine& line, const BookingSwitches& sales,
                                  const BookingSwitches& purchase, const BookingSwitches& batch);
BookingSwitches batchReplaySwitches();

// The switches the document modules book with, from the sales (PA_VK) and
// purchase (PA_EK) options, for a line of the direction.
BookingSwitches replaySwitches(const QString& richtung, const QString& vkOptionen, const QString& ekOptionen);

// The columns of BELEGPOS that the replay reads, and a line from a row of them.
QString replayColumns();
BookingLine replayLine(const QVariant* values);

// Walks BELEGPOS in pages of needed columns, in BP_LFDNUMMER order; the
// condition (program text, may be empty) limits the lines. fn gets the line
// and its BP_LFDNUMMER.
void walkLines(kh::db::Connection& conn, const QString& condition, const QVariantList& params,
               const std::function<void(const BookingLine&, qint64)>& fn);

// The same walk over the lines whose numbers the table lists (column LFD,
// its key): it starts from that table, so a few lines of many cost only
// their own reads.
void walkListedLines(kh::db::Connection& conn, const QString& table,
                     const std::function<void(const BookingLine&, qint64)>& fn);

// The effects of the lines the table lists (column LFD, its key), each line
// counted only into the balances whose cut-off it passes, as the walk above
// with lineEffects and countsAfterCutOff counts them. The lines are read once
// in list order and summed per group of what the delta rule decides on for
// the balances replayed here (direction, type, kind, main article, address,
// BP_POSNR, the stock and account flags, whether BP_MENGE is 0) and of their
// dates' place among the cut-off days (how many lie before the date), so that
// a group lies on one side of every cut-off;
// each group goes through the rule once with its summed BP_LMENGE and
// BP_KART_ANZAHL, which the effects are linear in, and one of its dates.
// fn gets the effects of a group that count and its number of lines.
void replayListedLinesGrouped(kh::db::Connection& conn, const QString& table,
                              const std::function<void(const LineEffects& counted, qint64 lines)>& fn);

// The expected balances of the tenant: article stock and colli as
// AR_VORJAHR + AR_INVENTUR (AR_VJKOLLI + AR_KOLLIINV) + the lines after
// AR_INVDATUM; accounts as AA_VORJAHR + the lines after AA_VJDATUM.
// An address account: AA_TYP and AA_ART trimmed and in capitals, AA_ADRNR,
// AA_HARTNR trimmed. The address is compared first: the accounts of a
// tenant differ in it mostly, and it is compared without reading the texts.
struct AccountKey
{
    QString typ;
    QString art;
    qint64 adresse = 0;
    QString artikel;
    friend bool operator==(const AccountKey& a, const AccountKey& b)
    {
        return a.adresse == b.adresse && a.artikel == b.artikel && a.typ == b.typ && a.art == b.art;
    }
};
size_t qHash(const AccountKey& k, size_t seed = 0);

struct ExpectedBalances
{
    struct Article { double bestand = 0; double kolli = 0; };
    QHash<QString, Article> articles;                // by AR_ARTIKELNUMMER
    QHash<AccountKey, double> accounts;              // by accountKey()
    static AccountKey accountKey(const QString& typ, const QString& art, qint64 adresse, const QString& artikel);
};
ExpectedBalances expectedBalances(kh::db::Connection& conn);

// The options of the parameter row (PA_VK, PA_EK).
void readOptions(kh::db::Connection& conn, QString& vk, QString& ek);

} // namespace kh
