/*
 * Runs a pick list's statement and rebuilds it for searching and sorting by a column. The original
 * is wrapped as a derived table P, so conditions and order can name its result columns without the
 * SQL being parsed. PickListQuery::open() has to come first, as it records the column names and
 * types that search and sort look up. A search with unusable input, an error or no rows shows a
 * message and goes back to the plain statement.
 */
#include "core/ui/PickListSearch.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace kh {

using kh::db::FieldType;

namespace {

QString wrapped(const QString& statement)
{
    QString inner = statement.trimmed();
    // A semicolon inside the parentheses would be a syntax error. The closing parenthesis goes on
    // a line of its own, so a "--" comment ending the statement cannot swallow it.
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    return QStringLiteral("SELECT * FROM (\n%1\n) P").arg(inner);
}

QString orderBy(const QString& column)
{
    return QStringLiteral("\nORDER BY P.%1").arg(kh::db::Dialect::identifier(column));
}

std::optional<QDate> germanDate(const QString& text)
{
    for (const char* format : {"d.M.yyyy", "d.M.yy"}) {
        QDate date = QDate::fromString(text, QString::fromLatin1(format));
        if (date.isValid()) {
            // Qt reads a two-digit year as 19yy. Years below 50 move on a century: 1.2.24 becomes
            // 1924 and then 2024, while 1.2.85 stays 1985. A year typed with four digits is left
            // alone.
            if (date.year() < 1950 && QString::fromLatin1(format).endsWith(QLatin1String(".yy")))
                date = date.addYears(100);
            return date;
        }
    }
    return std::nullopt;
}

std::optional<QVariant> number(const QString& text)
{
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    // German comes before the plain notation, so "1.234" is 1234 with a thousands point and "12,5"
    // is 12.5. "12.5" is not valid German grouping and is read by the plain attempt below.
    const double german = QLocale(QLocale::German, QLocale::Germany).toDouble(text, &ok);
    if (ok)
        return QVariant(german);
    const double plain = QLocale::c().toDouble(text, &ok);
    if (ok)
        return QVariant(plain);
    return std::nullopt;
}

} // namespace

PickSearchKind pickSearchKind(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:   // expression columns SQLite cannot name a type for
        return PickSearchKind::Text;
    case FieldType::Date: return PickSearchKind::Date;
    case FieldType::DateTime: return PickSearchKind::DateTime;
    case FieldType::Time: return PickSearchKind::SortOnly;
    default: return PickSearchKind::Number;
    }
}

PickListStatement pickListSortStatement(const kh::db::Dialect&, const QString& statement, const QString& column)
{
    return {wrapped(statement) + orderBy(column), {}};
}

std::optional<PickListStatement> pickListSearchStatement(const kh::db::Dialect& dialect, const QString& statement,
                                                         const QString& column, FieldType type,
                                                         const QString& typed)
{
    const QString col = QStringLiteral("P.") + kh::db::Dialect::identifier(column);
    const QString text = typed.trimmed();
    PickListStatement result{wrapped(statement), {}};
    // Blank input adds no condition: the full list comes back, ordered by the column.
    if (!text.isEmpty()) {
        switch (pickSearchKind(type)) {
        case PickSearchKind::Text:
            result.sql += QStringLiteral("\nWHERE ") + dialect.likeInsensitive(col, QStringLiteral(":PK_TEXT"));
            // The typed text is matched as a beginning, "mei" as "mei%". It is bound as a
            // parameter, so a quote in it cannot break the SQL.
            result.params.insert(QStringLiteral("PK_TEXT"), text + QLatin1Char('%'));
            break;
        case PickSearchKind::Date:
            // Text that is no date, such as a half-typed one, leaves the condition out and only
            // sorts; unlike a bad number, it is not refused.
            if (const auto date = germanDate(text)) {
                result.sql += QStringLiteral("\nWHERE %1 = :PK_DATUM").arg(col);
                result.params.insert(QStringLiteral("PK_DATUM"), *date);
            }
            break;
        case PickSearchKind::DateTime:
            if (const auto date = germanDate(text)) {
                // The whole day, whatever the time of the row.
                result.sql += QStringLiteral("\nWHERE %1 >= :PK_VON AND %1 < :PK_BIS").arg(col);
                result.params.insert(QStringLiteral("PK_VON"), QDateTime(*date, QTime(0, 0)));
                // The upper bound is excluded: 5.3.2024 covers 0:00 of that day up to, but not
                // including, 0:00 of 6.3.2024.
                result.params.insert(QStringLiteral("PK_BIS"), QDateTime(date->addDays(1), QTime(0, 0)));
            }
            break;
        case PickSearchKind::SortOnly:
            break;
        case PickSearchKind::Number: {
            // The list starts at the typed value and runs upwards. For a whole-number column a
            // fraction is rounded up, which keeps the result the same: "12,5" becomes >= 13,
            // whereas cutting it to 12 would let in rows with 12.
            auto value = number(text);
            if (!value)
                return std::nullopt;
            // A whole-number column compares with whole numbers only on the server.
            if (type == FieldType::Integer && value->typeId() == QMetaType::Double)
                value = QVariant(qlonglong(std::ceil(value->toDouble())));
            result.sql += QStringLiteral("\nWHERE %1 >= :PK_WERT").arg(col);
            result.params.insert(QStringLiteral("PK_WERT"), *value);
            break;
        }
        }
    }
    result.sql += orderBy(column);
    return result;
}

PickListQuery::PickListQuery(kh::db::Connection& db, PickListDefinition definition)
    : m_def(std::move(definition))
    , m_query(db)
{
    m_query.setName(QStringLiteral("Query1"));
    m_query.setRequestLive(false);
}

void PickListQuery::open()
{
    m_query.Close();
    // Parameters of an earlier search, such as PK_TEXT, have no place in the plain statement.
    // There is no catch here, so an error in the file's own SQL leaves this method as an
    // exception.
    m_query.Params().clear();
    m_query.setSQL(m_def.statement());
    m_query.Open();
    m_columns = m_query.fieldNames();
    // Filled in the same order as m_columns; resultColumn() relies on equal positions in both
    // lists.
    m_types.clear();
    for (int i = 0; i < m_query.fieldCount(); ++i)
        m_types << m_query.fields(i).type();
    if (afterOpen)
        afterOpen();
}

// Finds a column regardless of case and returns it as the result spells it. A name that does not
// pass as an identifier counts as not found, because it would become part of the SQL text. The
// empty string means no match.
QString PickListQuery::resultColumn(const QString& column, FieldType* type) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0
            && kh::db::Dialect::isIdentifier(m_columns[i])) {
            if (type)
                *type = m_types.value(i, FieldType::Unknown);
            return m_columns[i];
        }
    }
    return {};
}

// Names and types are not read again, as selecting everything from the wrapped statement brings
// the same columns. The return value tells whether there are rows; errors are left to the caller.
bool PickListQuery::run(const PickListStatement& statement)
{
    m_query.Close();
    m_query.Params().clear();
    m_query.setSQL(statement.sql);
    for (auto it = statement.params.begin(); it != statement.params.end(); ++it)
        m_query.setParam(it.key(), it.value());
    m_query.Open();
    if (afterOpen)
        afterOpen();
    return !m_query.IsEmpty();
}

// Reopens the plain statement, so a failed search ends with the full list in the statement's own
// order, not with an empty or closed query.
PickListQuery::Outcome PickListQuery::fallBack(const QString& message, Outcome outcome)
{
    showInformation(message);
    open();
    return outcome;
}

PickListQuery::Outcome PickListQuery::search(const QString& column, const QString& typed)
{
    FieldType type = FieldType::Unknown;
    const QString name = resultColumn(column, &type);
    if (name.isEmpty())
        return fallBack(QStringLiteral("fehlerhafte Eingabe"), Outcome::BadInput);
    const auto statement = pickListSearchStatement(m_query.connection()->dialect(), m_def.statement(), name,
                                                   type, typed);
    if (!statement)
        return fallBack(QStringLiteral("fehlerhafte Eingabe"), Outcome::BadInput);
    try {
        if (!run(*statement))
            return fallBack(QStringLiteral("keine Daten in Auswahl"), Outcome::NoData);
    } catch (const std::exception&) {
        return fallBack(QStringLiteral("fehlerhafte Eingabe"), Outcome::BadInput);
    }
    return Outcome::Found;
}

PickListQuery::Outcome PickListQuery::sortBy(const QString& column)
{
    const QString name = resultColumn(column, nullptr);
    // Unlike in a search, an unknown column gives no message and leaves the open query as it is.
    if (name.isEmpty())
        return Outcome::BadInput;
    try {
        // Built from the original statement, so sorting drops the condition of an earlier search.
        // The row result is ignored: an empty list can be sorted and still reports Found.
        run(pickListSortStatement(m_query.connection()->dialect(), m_def.statement(), name));
    } catch (const std::exception&) {
        return fallBack(QStringLiteral("fehlerhafte Eingabe"), Outcome::BadInput);
    }
    return Outcome::Found;
}

QVariant PickListQuery::currentKey()
{
    // Without an open query or a current row there is no key, and the caller gets an invalid
    // QVariant.
    if (!m_query.Active() || m_query.currentRow() < 0)
        return {};
    return m_query.FieldByName(m_def.keyField).value();
}

QVariantList PickListQuery::currentRow()
{
    QVariantList row;
    if (!m_query.Active() || m_query.currentRow() < 0)
        return row;
    // Values come in result column order, so they line up with m_columns; with no current row the
    // list stays empty.
    for (int i = 0; i < m_query.fieldCount(); ++i)
        row << m_query.fields(i).value();
    return row;
}

} // namespace kh
