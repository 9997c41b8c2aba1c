#pragma once
// The data side of a pick list: runs the file's statement and narrows or
// re-sorts it by one of its result columns. The file's statement is wrapped,
// "SELECT * FROM (<statement>) P WHERE <column> ... ORDER BY <column>", so
// that ORDER BY, GROUP BY and aliases of the file keep working; the column
// must be one of the result's columns and the typed value is always a bound
// parameter. The query is read-only: a pick list changes no data.

#include "core/db/DbTypes.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/ui/PickListFile.h"

#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kh {

struct PickListStatement
{
    QString sql;
    QVariantMap params;
};

// How a typed value searches a column of the given type: text columns by a
// case-insensitive prefix, dates by the German date, everything else as a
// number with ">=".
enum class PickSearchKind { Text, Date, DateTime, SortOnly, Number };
PickSearchKind pickSearchKind(kh::db::FieldType type);

// The statement that sorts the file's statement by column.
PickListStatement pickListSortStatement(const kh::db::Dialect& dialect, const QString& statement,
                                        const QString& column);
// The statement that searches column for typed; nullopt when the text is no
// value the column can be searched for (a number column given letters).
// Empty text or an invalid date only sorts.
std::optional<PickListStatement> pickListSearchStatement(const kh::db::Dialect& dialect,
                                                         const QString& statement, const QString& column,
                                                         kh::db::FieldType type, const QString& typed);

class PickListQuery
{
public:
    PickListQuery(kh::db::Connection& db, PickListDefinition definition);

    kh::db::Query& query() { return m_query; }
    const PickListDefinition& definition() const { return m_def; }

    // Opens the file's statement. Errors reach the caller.
    void open();

    enum class Outcome { Found, NoData, BadInput };
    // Narrows the list to the rows whose column starts with / equals / is at
    // least typed, sorted by that column. Nothing found: "keine Daten in
    // Auswahl"; refused by the database or not a value: "fehlerhafte
    // Eingabe"; in both cases the file's statement is shown again.
    Outcome search(const QString& column, const QString& typed);
    // The file's statement sorted by column.
    Outcome sortBy(const QString& column);

    // The RE field of the current row (null when there is no row) and every
    // value of the row in result order.
    QVariant currentKey();
    QVariantList currentRow();

    // Called after every opening of the query (the window rebuilds its columns).
    std::function<void()> afterOpen;

private:
    // The result column named column (any case); empty when there is none.
    QString resultColumn(const QString& column, kh::db::FieldType* type) const;
    bool run(const PickListStatement& statement);
    Outcome fallBack(const QString& message, Outcome outcome);

    PickListDefinition m_def;
    kh::db::Query m_query;
    QStringList m_columns;   // result columns of the file's statement
    QList<kh::db::FieldType> m_types;
};

} // namespace kh
