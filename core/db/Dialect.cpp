/*
 * Builds SQL fragments as text, choosing by m_engine where PostgreSQL and SQLite spell things
 * differently; it sends nothing itself. Expression arguments are pasted in unchanged, so one
 * result can be the argument of another call. Names are checked only by identifier() and the index
 * name methods built on it, which throw on a bad one. The money methods nest the SQL functions
 * named in RoundRatio.h around the expression.
 */
#include "core/db/Dialect.h"

#include "core/db/DbError.h"
#include "core/db/RoundRatio.h"

namespace kh::db {

bool Dialect::isIdentifier(const QString& name)
{
    // The empty test has to come first, because the next line reads name[0].
    if (name.isEmpty() || name.size() > 128) return false;
    if (!(name[0].isLetter() || name[0] == QLatin1Char('_'))) return false;
    // isLetter() also accepts umlauts; the limit of 127 leaves plain ASCII, so "Größe" is refused.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127) return false;
    return true;
}

QString Dialect::identifier(const QString& name)
{
    if (!isIdentifier(name))
        throw DbError(ErrorCode::InvalidSql, QStringLiteral("Ungültiger Name: %1").arg(name));
    return name;
}

QString Dialect::dateLiteral(const QDate& date) const
{
    // 2024-03-05 gives DATE '2024-03-05' on PostgreSQL and the bare quoted text on SQLite, which
    // has no date type.
    const QString iso = QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
    return m_engine == Engine::PostgreSQL ? QStringLiteral("DATE ") + iso : iso;
}

QString Dialect::timestampLiteral(const QDateTime& ts) const
{
    const QString iso = QLatin1Char('\'') + ts.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    return m_engine == Engine::PostgreSQL ? QStringLiteral("TIMESTAMP ") + iso : iso;
}

QString Dialect::booleanLiteral(bool value) const
{
    if (m_engine == Engine::PostgreSQL) return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString Dialect::limit(int rows) const { return QStringLiteral(" LIMIT %1").arg(rows); }

QString Dialect::concat(const QStringList& expressions) const
{
    // The brackets keep the concatenation whole inside a larger expression. With || a single NULL
    // operand makes the result NULL.
    return QLatin1Char('(') + expressions.join(QLatin1String(" || ")) + QLatin1Char(')');
}

QString Dialect::likeInsensitive(const QString& expr, const QString& pattern) const
{
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("(%1 ILIKE %2)").arg(expr, pattern);
    // SQLite's LIKE folds ASCII only; the connection's KH_UPPER folds umlauts too
    return QStringLiteral("(KH_UPPER(%1) LIKE KH_UPPER(%2))").arg(expr, pattern);
}

QString Dialect::position(const QString& needle, const QString& haystack) const
{
    // The engines take the arguments in opposite order: needle first in POSITION, haystack first
    // in INSTR.
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("POSITION(%1 IN %2)").arg(needle, haystack);
    return QStringLiteral("INSTR(%1, %2)").arg(haystack, needle);
}

QString Dialect::substring(const QString& expr, const QString& start, const QString& length) const
{
    return QStringLiteral("SUBSTR(%1, %2, %3)").arg(expr, start, length);
}

namespace {
QString sqlitePart(const char* fmt, const QString& e)
{
    // strftime returns text, so March comes as '03' and the cast makes it 3. The two-argument
    // arg() fills both places in one pass, so the percent sign in fmt does no harm.
    return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(QLatin1String(fmt), e);
}
QString pgPart(const char* part, const QString& e)
{
    return QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS INTEGER)").arg(QLatin1String(part), e);
}
} // namespace

QString Dialect::year(const QString& e) const { return m_engine == Engine::PostgreSQL ? pgPart("YEAR", e) : sqlitePart("%Y", e); }
QString Dialect::month(const QString& e) const { return m_engine == Engine::PostgreSQL ? pgPart("MONTH", e) : sqlitePart("%m", e); }
QString Dialect::day(const QString& e) const { return m_engine == Engine::PostgreSQL ? pgPart("DAY", e) : sqlitePart("%d", e); }

QString Dialect::quarter(const QString& e) const
{
    if (m_engine == Engine::PostgreSQL) return pgPart("QUARTER", e);
    // The cast makes this an integer division: month 3 gives 5 / 3 = 1, month 4 gives 6 / 3 = 2,
    // month 12 gives 14 / 3 = 4.
    return QStringLiteral("((CAST(strftime('%m', %1) AS INTEGER) + 2) / 3)").arg(e);
}

// On SQLite, three days back and then on to the next Thursday (or staying on one) lands in the
// same Monday-based week. Friday 2021-01-01 goes to 2020-12-29, then to Thursday 2020-12-31, day
// 366: 365 / 7 + 1 = 53.
QString Dialect::isoWeek(const QString& e) const
{
    if (m_engine == Engine::PostgreSQL) return pgPart("WEEK", e);
    // The ISO week is the week of the Thursday in the same Monday-based week.
    return QStringLiteral("((CAST(strftime('%j', date(%1, '-3 days', 'weekday 4')) AS INTEGER) - 1) / 7 + 1)").arg(e);
}

QString Dialect::currentDate() const { return QStringLiteral("CURRENT_DATE"); }

QString Dialect::currentTimestamp() const
{
    return m_engine == Engine::PostgreSQL ? QStringLiteral("LOCALTIMESTAMP") : QStringLiteral("datetime('now', 'localtime')");
}

QString Dialect::forUpdate() const { return m_engine == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString(); }

namespace {
// Floating columns reach the function as the decimal they stand for
// (a no-op on SQLite, numeric on PostgreSQL).
QString exact(const QString& expr) { return QStringLiteral("CAST(%1 AS NUMERIC)").arg(expr); }
QString term(const QString& expr) { return QStringLiteral("%1(%2)").arg(QLatin1String(kMoneyTermFunction), exact(expr)); }
// A PostgreSQL column with a scale reads back as Currency; SQLite ignores it.
QString moneyColumn(const QString& expr) { return QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(expr); }
} // namespace

QString Dialect::sumMoney(const QString& expr) const
{
    return moneyColumn(QStringLiteral("%1(SUM(%2))").arg(QLatin1String(kMoneyTotalFunction), term(expr)));
}

QString Dialect::avgMoney(const QString& expr) const
{
    // COUNT over the same expression skips NULLs as SUM does, so rows without an amount do not
    // lower the average.
    return moneyColumn(QStringLiteral("%1(SUM(%2), COUNT(%3))").arg(QLatin1String(kMoneyAverageFunction), term(expr), expr));
}

QString Dialect::roundMoney(const QString& expr) const
{
    // The fourth argument is the number of decimals kept: 4 here, 2 in roundCent.
    return moneyColumn(QStringLiteral("%1(%2, 1, 1, 4, 0)").arg(QLatin1String(kRoundRatioFunction), exact(expr)));
}

QString Dialect::roundCent(const QString& expr) const
{
    return moneyColumn(QStringLiteral("%1(%2, 1, 1, 2, 0)").arg(QLatin1String(kRoundRatioFunction), exact(expr)));
}

QString Dialect::physicalIndexName(const QString& table, const QString& index) const
{
    // Both parts are checked before they are joined; kunde and name give KUNDE_NAME.
    return identifier(table).toUpper() + QLatin1Char('_') + identifier(index).toUpper();
}

QString Dialect::dropIndex(const QString& table, const QString& index) const
{
    return QStringLiteral("DROP INDEX ") + physicalIndexName(table, index);
}

} // namespace kh::db
