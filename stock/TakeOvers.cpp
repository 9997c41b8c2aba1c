/*
 * Recomputes an article's stock figures or a deposit account's balance for display, and writes
 * them back on request. Each writer gets the state the user was shown, locks the row, recomputes
 * inside the same transaction and throws through changed() when the two differ, so tx.commit() is
 * reached only on a match. The update must stay behind that comparison, because it overwrites the
 * very figures the comparison relies on.
 */
#include "stock/TakeOvers.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"

#include <cmath>

namespace kh {

using kh::db::Connection;

namespace {

[[noreturn]] void changed() { throw kh::db::DbError(kh::db::ErrorCode::RecordChanged, BestandGeaendert); }

// Balances are sums of doubles, so equality allows for rounding: 12.3 and 12.3000001 count as the
// same, 12.3 and 12.301 do not.
bool same(double a, double b) { return std::fabs(a - b) < 1e-6; }

QVariant money(kh::Currency c) { return QVariant::fromValue(c); }

} // namespace

LagerWerte lagerWerteRechnen(Connection& conn, const QString& artikel)
{
    LagerWerte w;
    w.figures = articleFigures(conn, artikel);
    kh::db::Rows r = conn.select(QStringLiteral("SELECT AR_EKPREIS, AR_VKPREIS FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"),
                                 {artikel});
    // Without a row for the article both prices keep their default value; no error is raised.
    if (r.next()) {
        w.ekPreis = kh::Currency::fromVariant(r.value(0));
        w.vkPreis = kh::Currency::fromVariant(r.value(1));
    }
    w.bestand = w.figures.bestand();
    w.kolliBestand = w.figures.kolliBestand();
    return w;
}

void lagerSetzen(Connection& conn, const QString& artikel, const ArticleFigures& shown, const LagerWerte& w)
{
    kh::db::Transaction tx(conn);
    // Setting the column to itself changes no data but takes the row's lock, so the comparison
    // below and the update after it see the same row.
    conn.exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND WHERE AR_ARTIKELNUMMER = ?"), {artikel});
    // shown serves only for this comparison; what gets written is w, whose stock totals are taken
    // as passed and not derived again from w.figures.
    if (!(articleFigures(conn, artikel) == shown))
        changed();
    const ArticleFigures& f = w.figures;
    conn.exec(QStringLiteral("UPDATE ARTIKEL SET AR_VORJAHR = ?, AR_INVENTUR = ?, AR_KOLLIINV = ?, AR_BEMENGE = ?, "
                             "AR_BEWERT = ?, AR_EKMENGE = ?, AR_KOLLIEK = ?, AR_EKWERT = ?, AR_EKPREIS = ?, "
                             "AR_VKMENGE = ?, AR_KOLLIVK = ?, AR_VKWERT = ?, AR_VKPREIS = ?, AR_BESTAND = ?, "
                             "AR_KOLLIBESTAND = ? WHERE AR_ARTIKELNUMMER = ?"),
              {f.vorjahr, f.inventur, f.kolliInv, f.beMenge, money(f.beWert), f.ekMenge, f.ekKolli, money(f.ekWert),
               money(w.ekPreis), f.vkMenge, f.vkKolli, money(f.vkWert), money(w.vkPreis), w.bestand, w.kolliBestand,
               artikel});
    tx.commit();
}

DepositBalance pfandBestandRechnen(Connection& conn, const QString& typ, qint64 adresse, const QString& pfand,
                                   const QDate& heute)
{
    return depositBalance(conn, typ, adresse, pfand, heute);
}

bool pfandBestandUebernehmen(Connection& conn, const QString& typ, qint64 adresse, const QString& pfand, double shown,
                             const QDate& heute)
{
    kh::db::Transaction tx(conn);
    static const QString where = QStringLiteral("AA_TYP = ? AND AA_ART = 'P' AND AA_ADRNR = ? AND AA_HARTNR = ?");
    // The order matches the three markers in where and again those of later.condition, so one list
    // serves all three statements.
    const QVariantList key{typ, adresse, pfand.trimmed()};
    // This lock doubles as the existence test: no row touched means no such account, and the
    // function leaves before changing anything.
    if (conn.exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_BESTAND = AA_BESTAND WHERE ") + where, key) < 1)
        return false;
    const DepositBalance now = depositBalance(conn, typ, adresse, pfand, heute);
    if (!same(now.bestand(), shown))
        changed();
    // What is dated after today stays the movements since the new date.
    DepositSelection later;
    later.condition = QStringLiteral("AA.AA_TYP = ? AND AA.AA_ADRNR = ? AND AA.AA_HARTNR = ?");
    later.params = key;
    later.fromDate = true;
    later.ab = heute;
    const auto after = depositBalances(conn, later);
    // No later movements give an empty result, which counts as 0.
    const double since = after.empty() ? 0.0 : after.begin()->second.bewegungen;
    // With 40 up to today and 5 dated later, the carried-forward balance becomes 40, the movement
    // column 5 and the stock 45. The movement column is the sales one for type K and the purchase
    // one otherwise.
    conn.exec(QStringLiteral("UPDATE ADRARTIKEL SET %1 = ?, AA_VORJAHR = ?, AA_VJDATUM = ?, AA_BESTAND = ? WHERE ")
                      .arg(typ == u"K" ? QStringLiteral("AA_VKMENGE") : QStringLiteral("AA_EKMENGE")) +
                  where,
              QVariantList{since, now.bestand(), heute, now.bestand() + since} + key);
    tx.commit();
    return true;
}

} // namespace kh
