/*
 * Compares the balances stored in the master data with those the replayed lines give, and reports
 * each difference as a line of text. checkArticles does this for the stock articles;
 * checkAddresses serves customers and suppliers alike and also looks for currency and tax keys
 * without a row. The CHECK_ procedures only wrap these functions and pass their texts through
 * answer as a result set. Nothing is corrected in the database.
 */
#include "maintenance/common/MasterChecks.h"

#include "maintenance/common/BalanceReplay.h"
#include "maintenance/common/WalkWithoutMemoryMap.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QLocale>
#include <QSet>

#include <cmath>
#include <map>

namespace kh {

using kh::db::Connection;

// Grouped and rounded the German way: 1234.5 becomes "1.234,50". The rounding is for display only;
// checkDiffers works on the full values.
QString checkAmount(double v)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(v, 'f', 2);
}

// The tolerance absorbs the noise of floating-point sums: 100 against 100.0005 passes, 100 against
// 100.01 is a finding.
bool checkDiffers(double stored, double expected)
{
    return std::fabs(stored - expected) > 0.001;
}

namespace {

// All four values go into one arg call, so a "%" in an article number is not taken for a
// placeholder. Number 10001 with "Konto 12", 101 and 100 gives "10001 ... Konto 12 101,00 statt
// 100,00".
QString finding(const QString& number, const QString& what, double stored, double expected)
{
    return QStringLiteral("%1 ... %2 %3 statt %4").arg(number, what, checkAmount(stored), checkAmount(expected));
}

// The first column must hold the key. Duplicates fall together in the set.
QSet<qint64> keysOf(Connection& conn, const QString& sql)
{
    QSet<qint64> keys;
    kh::db::Rows r = conn.select(sql);
    while (r.next())
        keys.insert(r.value(0).toLongLong());
    return keys;
}

// The accounts and keys of the customers (K) or the suppliers (L).
QStringList checkAddresses(Connection& conn, const QString& typ)
{
    const bool kunden = typ == u"K";
    const QString table = kunden ? QStringLiteral("KUNDEN") : QStringLiteral("LIEFER");
    const QString p = kunden ? QStringLiteral("KD_") : QStringLiteral("LI_");
    WalkWithoutMemoryMap pages(conn);
    const ExpectedBalances expected = expectedBalances(conn);
    // Per address in number order: its findings.
    std::map<qint64, QStringList> found;
    QSet<AccountKey> seen;
    kh::db::Rows r = conn.select(QStringLiteral("SELECT AA_ADRNR, AA_ART, AA_HARTNR, AA_BESTAND FROM ADRARTIKEL "
                                                "WHERE AA_TYP = ? ORDER BY AA_ADRNR, AA_ART, AA_HARTNR"),
                                 {typ});
    while (r.next()) {
        const qint64 adr = r.value(0).toLongLong();
        const QString artikel = r.value(2).toString().trimmed();
        const AccountKey key = ExpectedBalances::accountKey(typ, r.value(1).toString(), adr, artikel);
        if (seen.contains(key))
            continue;   // a second row of one account is counted once, with the first
        seen.insert(key);
        const double stored = r.value(3).toDouble();
        // An account no line booked into has no entry and yields 0, so a stored 5 is then reported
        // as "5,00 statt 0,00".
        const double soll = expected.accounts.value(key);
        if (checkDiffers(stored, soll))
            found[adr] << finding(QString::number(adr), QStringLiteral("Konto ") + artikel, stored, soll);
    }
    // Lets go of the finished result before the next queries run.
    r = kh::db::Rows();
    // A balance the lines booked into an account that is not there.
    for (auto it = expected.accounts.cbegin(); it != expected.accounts.cend(); ++it) {
        const AccountKey& k = it.key();
        // Skips the other address type, accounts already compared above, and balances that come to
        // zero, for which a missing row is no finding.
        if (k.typ != typ || seen.contains(k) || !checkDiffers(0, it.value()))
            continue;
        found[k.adresse] << finding(QString::number(k.adresse), QStringLiteral("Konto ") + k.artikel, 0, it.value());
    }
    const QSet<qint64> waehrungen = keysOf(conn, QStringLiteral("SELECT WA_NR FROM WAEHRUNG"));
    const QSet<qint64> steuern = keysOf(conn, QStringLiteral("SELECT SS_NR FROM STEUER"));
    // The prefix fills each %1: for customers this reads KD_NUMMER, KD_WAEHRUNG and KD_SS from
    // KUNDEN.
    r = conn.select(QStringLiteral("SELECT %1NUMMER, %1WAEHRUNG, %1SS FROM %2 ORDER BY %1NUMMER").arg(p, table));
    while (r.next()) {
        const qint64 nr = r.value(0).toLongLong();
        const QString number = QString::number(nr);
        // Null and 0 both mean that no key is set and pass; any other value must be in the set.
        // The tax key below follows the same rule.
        if (!r.value(1).isNull() && r.value(1).toLongLong() != 0 && !waehrungen.contains(r.value(1).toLongLong()))
            found[nr] << QStringLiteral("%1 ... Währung %2 fehlt").arg(number, r.value(1).toString());
        if (!r.value(2).isNull() && r.value(2).toLongLong() != 0 && !steuern.contains(r.value(2).toLongLong()))
            found[nr] << QStringLiteral("%1 ... Steuer %2 fehlt").arg(number, r.value(2).toString());
    }
    // The map is sorted by address number, so all findings of one address stand together, accounts
    // first and missing keys last.
    QStringList out;
    for (const auto& [nr, texts] : found)
        out << texts;
    return out;
}

// The column is declared even when there are no texts, so a check without findings still answers
// with an empty result that has the field "Text".
void answer(kh::db::ProcedureContext& ctx, const QStringList& texts)
{
    ctx.setResultColumns({QStringLiteral("Text")}, {kh::db::FieldType::String});
    for (const QString& t : texts)
        ctx.addResultRow({t});
}

} // namespace

QStringList checkArticles(Connection& conn)
{
    WalkWithoutMemoryMap pages(conn);
    const ExpectedBalances expected = expectedBalances(conn);
    QStringList out;
    QSet<QString> seen;
    kh::db::Rows r = conn.select(QStringLiteral("SELECT AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND FROM ARTIKEL "
                                                "ORDER BY AR_ARTIKELNUMMER"));
    while (r.next()) {
        const QString nr = r.value(0).toString().trimmed();
        // Numbers are compared trimmed. A repeated one is reported as "doppelt" and its balances
        // are not compared, because the expected values belong to the number and were already held
        // against the first row.
        if (seen.contains(nr)) {
            out << QStringLiteral("%1 ... doppelt").arg(nr);
            continue;
        }
        seen.insert(nr);
        // An article without replayed lines gets a default entry as its expected balance. Quantity
        // and Kolli are tested separately, so one article can give two findings.
        const ExpectedBalances::Article soll = expected.articles.value(nr);
        if (checkDiffers(r.value(1).toDouble(), soll.bestand))
            out << finding(nr, QStringLiteral("Bestand"), r.value(1).toDouble(), soll.bestand);
        if (checkDiffers(r.value(2).toDouble(), soll.kolli))
            out << finding(nr, QStringLiteral("Kolli"), r.value(2).toDouble(), soll.kolli);
    }
    return out;
}

QStringList checkCustomers(Connection& conn) { return checkAddresses(conn, QStringLiteral("K")); }
QStringList checkSuppliers(Connection& conn) { return checkAddresses(conn, QStringLiteral("L")); }

void CHECK_ARTIKEL(kh::db::ProcedureContext& ctx) { answer(ctx, checkArticles(ctx.connection())); }
void CHECK_KUNDEN(kh::db::ProcedureContext& ctx) { answer(ctx, checkCustomers(ctx.connection())); }
void CHECK_LIEFER(kh::db::ProcedureContext& ctx) { answer(ctx, checkSuppliers(ctx.connection())); }

} // namespace kh
