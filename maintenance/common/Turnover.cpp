#include "maintenance/common/Turnover.h"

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
QString aggregateSql(const Connection& conn, const QString& unitColumn)
{
    const kh::db::Dialect& d = conn.dialect();
    return QStringLiteral(
               "SELECT %1 AS UNIT, %2 AS JAHR, %3 AS MONAT, B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_WAEHRKZ, "
               "B.BE_WAEHRFAKT, B.BE_WAEHREURO, %4 AS NETTO, SUM(P.BP_MENGE) AS MENGE, COUNT(*) AS N "
               "FROM BELEGPOS P JOIN BELEG B ON B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART "
               "AND B.BE_NUMMER = P.BP_BELEGNUMMER "
               "WHERE P.BP_POSART = 'A' AND B.BE_KENNZEICHEN IN ('V', 'E') AND B.BE_BELEGART IN ('R', 'G', 'K') "
               "AND COALESCE(B.BE_STORNO, FALSE) = FALSE AND %2 > ? "
               "GROUP BY %1, %2, %3, B.BE_KENNZEICHEN, B.BE_BELEGART, B.BE_WAEHRKZ, B.BE_WAEHRFAKT, B.BE_WAEHREURO")
        .arg(unitColumn, d.year(QStringLiteral("B.BE_DATUM")), d.month(QStringLiteral("B.BE_DATUM")),
             d.sumMoney(QStringLiteral("P.BP_NETTO")));
}

// What one aggregated row adds to its unit's year (values: groups x 12).
using AddFn = std::function<void(std::vector<double>& values, int month, bool purchase, double sign, double netto,
                                 double menge)>;

qint64 runTurnover(Connection& conn, const QString& unitColumn, const QString& table, const QString& keyColumn,
                   const QString& yearColumn, const QStringList& groupPrefixes, const std::function<void(int)>& progress,
                   const AddFn& add)
{
    const int upTo = deletedUpToYear(conn);
    const double home = homeCurrencyFactor(conn);
    const size_t width = size_t(groupPrefixes.size()) * 12;
    std::map<QString, Unit> units;
    qint64 lines = 0;
    {
        kh::db::Rows r = conn.select(aggregateSql(conn, unitColumn), {upTo});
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
    return runTurnover(conn, QStringLiteral("B.BE_ADRESSNR"), QStringLiteral("ADUMSATZ"), QStringLiteral("AD_NR"),
                       QStringLiteral("AD_JAHR"), {QStringLiteral("AD_U")}, progress,
                       [](std::vector<double>& v, int m, bool, double sign, double netto, double) {
                           v[size_t(m - 1)] = round4(v[size_t(m - 1)] + sign * netto);
                       });
}

qint64 setAllArticleTurnover(Connection& conn, const std::function<void(int)>& progress)
{
    // Groups in column order: EM, EW, VM, VW.
    return runTurnover(conn, QStringLiteral("P.BP_HAUPTARTIKEL"), QStringLiteral("ARUMSATZ"), QStringLiteral("AR_NR"),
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
