#include "maintenance/common/Turnover.h"

#include "maintenance/common/WalkWithoutMemoryMap.h"

#include "documents/rules/LineArithmetic.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/DbError.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"

#include <map>
#include <vector>

namespace kh {

using kh::db::Connection;

const QString DeletedUpToYearProperty = QStringLiteral("ABSCHLUSS_LOESCHJAHR");

namespace {

constexpr int BatchUnits = 500;

// The rows of one unit: per year the twelve months of each column group.
struct Unit
{
    QVariant key;
    std::map<int, std::vector<double>> years;
};

// The documents' sums per unit, year, month, direction, type and currency.
// The documents are read first, each with its year and month, and their
// lines joined to them through the document-number index: the date parts
// are worked out once a document, not once a line. The lines are grouped by
// the unit and one number that stands for the document's year, month,
// direction, type and currency (G, dense over those columns), so that the
// sort behind the grouping compares two columns instead of eight; the
// columns G stands for are joined back to the sums afterwards.
QString aggregateSql(const Connection& conn, const QString& unitColumn)
{
    const kh::db::Dialect& d = conn.dialect();
    return QStringLiteral(
               "WITH B AS MATERIALIZED (SELECT D.BE_KENNZEICHEN, D.BE_BELEGART, D.BE_NUMMER, D.BE_WAEHRKZ, "
               "D.BE_WAEHRFAKT, D.BE_WAEHREURO, D.JAHR, D.MONAT, DENSE_RANK() OVER (ORDER BY D.JAHR, D.MONAT, "
               "D.BE_KENNZEICHEN, D.BE_BELEGART, D.BE_WAEHRKZ, D.BE_WAEHRFAKT, D.BE_WAEHREURO) AS G FROM ("
               "SELECT BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO, %2 AS JAHR, "
               "%3 AS MONAT FROM BELEG WHERE BE_KENNZEICHEN IN ('V', 'E') AND BE_BELEGART IN ('R', 'G', 'K') "
               "AND COALESCE(BE_STORNO, FALSE) = FALSE AND %2 > ?) D), "
               "S AS (SELECT %1 AS UNIT, B.G, %4 AS NETTO, SUM(P.BP_MENGE) AS MENGE, COUNT(*) AS N "
               "FROM B JOIN BELEGPOS P ON P.BP_KENNZEICHEN = B.BE_KENNZEICHEN AND P.BP_BELEGART = B.BE_BELEGART "
               "AND P.BP_BELEGNUMMER = B.BE_NUMMER WHERE P.BP_POSART = 'A' GROUP BY %1, B.G) "
               "SELECT S.UNIT, K.JAHR, K.MONAT, K.BE_KENNZEICHEN, K.BE_BELEGART, K.BE_WAEHRKZ, K.BE_WAEHRFAKT, "
               "K.BE_WAEHREURO, S.NETTO, S.MENGE, S.N FROM S JOIN (SELECT DISTINCT G, JAHR, MONAT, BE_KENNZEICHEN, "
               "BE_BELEGART, BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO FROM B) K ON K.G = S.G")
        .arg(unitColumn, d.year(QStringLiteral("BE_DATUM")), d.month(QStringLiteral("BE_DATUM")),
             d.sumMoney(QStringLiteral("P.BP_NETTO")));
}

// The same sums for a unit that is a column of the document (B.<column>):
// the lines are summed per document first, walking the documents in the
// order of their number index so that no line is sorted; the document sums
// are exact to four places, so summing them again gives the lines' sum.
// (The grouping starts with the number index's columns and the row number,
// so SQLite groups in index order; the other columns follow from the row.)
QString documentAggregateSql(const Connection& conn, const QString& unitColumn)
{
    const kh::db::Dialect& d = conn.dialect();
    return QStringLiteral(
               "SELECT %1 AS UNIT, B.JAHR, B.MONAT, B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_WAEHRKZ, B.BE_WAEHRFAKT, "
               "B.BE_WAEHREURO, %4 AS NETTO, SUM(B.MENGE) AS MENGE, SUM(B.N) AS N FROM ("
               "SELECT D.BE_KENNZEICHEN, D.BE_BELEGART, D.BE_ADRESSNR, D.BE_WAEHRKZ, D.BE_WAEHRFAKT, D.BE_WAEHREURO, "
               "%2 AS JAHR, %3 AS MONAT, %5 AS NETTO, SUM(P.BP_MENGE) AS MENGE, COUNT(*) AS N "
               "FROM BELEG D JOIN BELEGPOS P ON P.BP_KENNZEICHEN = D.BE_KENNZEICHEN AND P.BP_BELEGART = D.BE_BELEGART "
               "AND P.BP_BELEGNUMMER = D.BE_NUMMER "
               "WHERE P.BP_POSART = 'A' AND D.BE_KENNZEICHEN IN ('V', 'E') AND D.BE_BELEGART IN ('R', 'G', 'K') "
               "AND COALESCE(D.BE_STORNO, FALSE) = FALSE AND %2 > ? "
               "GROUP BY D.BE_KENNZEICHEN, D.BE_BELEGART, D.BE_NUMMER, D.BE_LFDNR, D.BE_ADRESSNR, D.BE_DATUM, "
               "D.BE_WAEHRKZ, D.BE_WAEHRFAKT, D.BE_WAEHREURO) B "
               "GROUP BY %1, B.JAHR, B.MONAT, B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_WAEHRKZ, B.BE_WAEHRFAKT, "
               "B.BE_WAEHREURO")
        .arg(unitColumn, d.year(QStringLiteral("D.BE_DATUM")), d.month(QStringLiteral("D.BE_DATUM")),
             d.sumMoney(QStringLiteral("B.NETTO")), d.sumMoney(QStringLiteral("P.BP_NETTO")));
}

// What one aggregated row adds to its unit's year (values: groups x 12).
using AddFn = std::function<void(std::vector<double>& values, int month, bool purchase, double sign, double netto,
                                 double menge)>;

qint64 runTurnover(Connection& conn, const QString& aggregate, const QString& table, const QString& keyColumn,
                   const QString& yearColumn, const QStringList& groupPrefixes, const std::function<void(int)>& progress,
                   const AddFn& add)
{
    WalkWithoutMemoryMap pages(conn);
    const int upTo = deletedUpToYear(conn);
    const double home = homeCurrencyFactor(conn);
    const size_t width = size_t(groupPrefixes.size()) * 12;
    std::map<QString, Unit> units;
    qint64 lines = 0;
    {
        kh::db::Rows r = conn.select(aggregate, {upTo});
        while (r.next()) {
            const QVariant key = r.value(0);
            const int jahr = r.value(1).toInt();
            const int monat = r.value(2).toInt();
            lines += r.value(10).toLongLong();
            if (key.isNull() || monat < 1 || monat > 12)
                continue;
            DocumentCurrency c;
            c.key = r.value(5).isNull() ? 1 : r.value(5).toInt();
            c.factor = r.value(6).toDouble();
            c.euro = r.value(7).toBool();
            const kh::Currency netto = documentToHome(kh::Currency::fromVariant(r.value(8)), c, home);
            Unit& u = units[key.toString().trimmed()];
            u.key = key;
            std::vector<double>& values = u.years[jahr];
            values.resize(width, 0.0);
            add(values, monat, r.value(3).toString().trimmed().toUpper() == u"E",
                r.value(4).toString().trimmed().toUpper() == u"R" ? 1.0 : -1.0, netto.toDouble(), r.value(9).toDouble());
        }
    }
    // Units that only have rows left from earlier runs lose those rows.
    {
        kh::db::Rows r = conn.select(
            QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 > ?").arg(keyColumn, table, yearColumn), {upTo});
        while (r.next()) {
            Unit& u = units[r.value(0).toString().trimmed()];
            if (!u.key.isValid())
                u.key = r.value(0);
        }
    }
    QStringList columns{keyColumn, yearColumn};
    for (const QString& g : groupPrefixes)
        for (int m = 1; m <= 12; ++m)
            columns << g + QString::number(m);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u','));
    const QString remove = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 > ?").arg(table, keyColumn, yearColumn);
    const qint64 total = qint64(units.size());
    qint64 done = 0;
    auto it = units.begin();
    while (it != units.end()) {
        kh::db::Transaction tx(conn);
        for (int n = 0; n < BatchUnits && it != units.end(); ++n, ++it) {
            conn.exec(remove, {it->second.key, upTo});
            for (const auto& [jahr, values] : it->second.years) {
                QVariantList row{it->second.key, jahr};
                for (double v : values)
                    row << v;
                conn.exec(insert, row);
            }
            ++done;
        }
        tx.commit();
        if (progress)
            progress(total == 0 ? 100 : int(100 * done / total));
    }
    if (progress && total == 0)
        progress(100);
    return lines;
}

// Amounts to four decimals, the way they were summed.
double round4(double v) { return kh::Currency::fromDouble(v).toDouble(); }

} // namespace

int deletedUpToYear(Connection& conn)
{
    return conn.dictionaryProperty(DeletedUpToYearProperty, QStringLiteral("0")).toInt();
}

double homeCurrencyFactor(Connection& conn)
{
    const QVariant f = conn.selectValue(QStringLiteral("SELECT WA_FAKTOR FROM WAEHRUNG ORDER BY WA_NR") + conn.dialect().limit(1));
    return f.isValid() && f.toDouble() > 0 ? f.toDouble() : 1.0;
}

qint64 setAllAddressTurnover(Connection& conn, const std::function<void(int)>& progress)
{
    return runTurnover(conn, documentAggregateSql(conn, QStringLiteral("B.BE_ADRESSNR")), QStringLiteral("ADUMSATZ"), QStringLiteral("AD_NR"),
                       QStringLiteral("AD_JAHR"), {QStringLiteral("AD_U")}, progress,
                       [](std::vector<double>& v, int m, bool, double sign, double netto, double) {
                           v[size_t(m - 1)] = round4(v[size_t(m - 1)] + sign * netto);
                       });
}

qint64 setAllArticleTurnover(Connection& conn, const std::function<void(int)>& progress)
{
    // Groups in column order: EM, EW, VM, VW.
    return runTurnover(conn, aggregateSql(conn, QStringLiteral("P.BP_HAUPTARTIKEL")), QStringLiteral("ARUMSATZ"), QStringLiteral("AR_NR"),
                       QStringLiteral("AR_JAHR"),
                       {QStringLiteral("AR_EM"), QStringLiteral("AR_EW"), QStringLiteral("AR_VM"), QStringLiteral("AR_VW")},
                       progress, [](std::vector<double>& v, int m, bool purchase, double sign, double netto, double menge) {
                           const size_t base = purchase ? 0 : 24;
                           v[base + size_t(m - 1)] += sign * menge;
                           v[base + 12 + size_t(m - 1)] = round4(v[base + 12 + size_t(m - 1)] + sign * netto);
                       });
}

namespace {

std::function<void(int)> reportTo()
{
    // The procedure tells the progress window how far it is; a cancel there
    // stops it between two batches with the layer's cancel error.
    return [](int percent) {
        kh::db::Progress::report(percent);
        if (kh::db::Progress::shouldAbort())
            throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Abbruch Umsatz stellen..."));
    };
}

} // namespace

void SETALL_ADUMSATZ(kh::db::ProcedureContext& ctx) { setAllAddressTurnover(ctx.connection(), reportTo()); }
void SETALL_ARUMSATZ(kh::db::ProcedureContext& ctx) { setAllArticleTurnover(ctx.connection(), reportTo()); }

} // namespace kh
