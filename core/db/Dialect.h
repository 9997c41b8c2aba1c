#pragma once
// The few places where SQLite and PostgreSQL need different SQL text. Values
// never go through here as text: they are bound parameters. Identifiers pass
// through identifier(), which accepts plain names only.

#include "core/db/DbTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kh::db {

class Dialect
{
public:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    // A table, column or index name as it goes into SQL; throws DbError
    // InvalidSql unless it is letters, digits and "_" (not starting with a digit).
    static QString identifier(const QString& name);
    static bool isIdentifier(const QString& name);

    // Literals for SQL written by the program itself (script files, views).
    QString dateLiteral(const QDate& date) const;
    QString timestampLiteral(const QDateTime& ts) const;
    QString booleanLiteral(bool value) const;

    // " LIMIT n" (both engines understand it; TOP is not used).
    QString limit(int rows) const;
    QString concat(const QStringList& expressions) const;
    // Case-insensitive LIKE of an expression against a pattern expression (usually "?").
    QString likeInsensitive(const QString& expr, const QString& pattern) const;
    // 1-based position of needle in haystack, 0 when absent.
    QString position(const QString& needle, const QString& haystack) const;
    QString substring(const QString& expr, const QString& start, const QString& length) const;
    QString year(const QString& dateExpr) const;
    QString month(const QString& dateExpr) const;
    QString day(const QString& dateExpr) const;
    QString quarter(const QString& dateExpr) const;
    QString isoWeek(const QString& dateExpr) const;   // ISO 8601 week number
    QString currentDate() const;
    QString currentTimestamp() const;
    // Row lock for read-modify-write inside a transaction (empty on SQLite,
    // where the write transaction already excludes other writers).
    QString forUpdate() const;

    // Money in SQL, through _KH_ROUND_RATIO and the money sum's parts
    // (RoundRatio.h): the text is the same on both engines, so the procedure
    // script writes it literally.
    // The sum of a money expression: each term rounded to whole
    // ten-thousandths, halves away from zero, added exactly (64-bit integers
    // on SQLite, numeric on PostgreSQL); the column reads back as Currency.
    // NULL terms are left out, as SUM does.
    QString sumMoney(const QString& expr) const;
    // That sum over the count of terms, to four decimals, halves away from zero.
    QString avgMoney(const QString& expr) const;
    // An amount to four decimals (for comparisons and money columns of
    // views) and to the cent, halves away from zero like the C++ rounding.
    QString roundMoney(const QString& expr) const;
    QString roundCent(const QString& expr) const;

    // Index names are per table in the structure file but per schema in both
    // engines: the engine name is "<table>_<index>".
    QString physicalIndexName(const QString& table, const QString& index) const;
    QString dropIndex(const QString& table, const QString& index) const;

private:
    Engine m_engine;
};

} // namespace kh::db
