#pragma once
// Inside the layer: what each engine provides to the connection. Statements
// come with "?" placeholders; values are bound, never spliced into the text.

#include "core/db/Connection.h"
#include "core/db/DbTypes.h"
#include "core/db/RowStore.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kh::db::detail {

struct ColumnMeta
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    int decimals = 0;
};

class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnMeta>& columns() const = 0;
    // Next row into out[0..columns().size()); false at the end.
    virtual bool fetch(QVariant* out) = 0;
    // Next row straight into cells of the store (out[0..columns().size())).
    virtual bool fetchInto(RowStore& store, Cell* out)
    {
        m_row.resize(columns().size());
        if (!fetch(m_row.data())) return false;
        for (size_t i = 0; i < m_row.size(); ++i) store.set(out[i], m_row[i]);
        return true;
    }

private:
    std::vector<QVariant> m_row;
};

// Rows already in memory (procedure results).
class MemoryCursor : public Cursor
{
public:
    MemoryCursor(std::vector<ColumnMeta> cols, std::vector<QVariantList> rows)
        : m_cols(std::move(cols)), m_rows(std::move(rows)) {}
    const std::vector<ColumnMeta>& columns() const override { return m_cols; }
    bool fetch(QVariant* out) override
    {
        if (m_pos >= m_rows.size())
            return false;
        const QVariantList& r = m_rows[m_pos++];
        for (size_t i = 0; i < m_cols.size(); ++i)
            out[i] = i < size_t(r.size()) ? r[int(i)] : QVariant();
        return true;
    }

private:
    std::vector<ColumnMeta> m_cols;
    std::vector<QVariantList> m_rows;
    size_t m_pos = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual Engine engine() const = 0;
    virtual void open(const ConnectionParams& params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) = 0;
    // The rows of a dataset: as query, sent in the engine's binary form where
    // every column has one the cursor reads (less work on both ends). With
    // Planning::PerRun an engine that would settle on one plan for any values
    // after a few runs plans the statement for each run's values instead.
    virtual std::unique_ptr<Cursor> queryRows(const QString& sql, const QVariantList& params, Planning)
    {
        return query(sql, params);
    }
    virtual qint64 exec(const QString& sql, const QVariantList& params) = 0;
    virtual void execScript(const QString& sql) = 0;
    virtual void setTriggersEnabled(bool on) = 0;
    virtual void flush() {}
    // What tells that nothing in the database changed between two calls:
    // a counter that moves when another connection commits, and the rows
    // this connection changed so far. Empty where the engine has none.
    virtual std::optional<std::pair<qint64, qint64>> changeMarks() { return std::nullopt; }
    // What tells that no row of one table changed between two calls: the
    // counter of other connections' commits, rows of the table this
    // connection wrote (triggers included), the rows the engine counted as
    // changed that no row write reported (a table emptied at once) and the
    // transactions the engine rolled back. Empty where the engine has none.
    struct TableWriteMarks
    {
        qint64 version = 0;
        qint64 tableRows = 0;
        qint64 unreported = 0;
        qint64 rollbacks = 0;
        bool operator==(const TableWriteMarks&) const = default;
    };
    virtual std::optional<TableWriteMarks> tableWriteMarks(const QString&) { return std::nullopt; }
    // A statement whose answer is wanted together with the next statement's:
    // engines that can send both in one round trip keep it until then, the
    // others run it now. takeAhead gives its rows (running it now if no
    // statement followed); null when none was sent ahead.
    virtual void sendAhead(const QString& sql, const QVariantList& params) { m_ahead = query(sql, params); }
    virtual std::unique_ptr<Cursor> takeAhead() { return std::move(m_ahead); }
    // After DDL: forget prepared statements.
    virtual void resetStatements() {}
    // A connection that only reads (set before open): SQLite opens the file
    // read-only and attaches no further database; PostgreSQL starts every
    // transaction read-only.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    // Whether a statement would write, as the engine judges it without
    // running it (SQLite: the prepared statement). Empty where the engine can
    // only tell by running it (PostgreSQL: a read-only transaction refuses it).
    virtual std::optional<bool> statementWrites(const QString&) { return std::nullopt; }
    // A time limit for every following statement, 0 for none; a statement
    // running longer fails with ErrorCode::Cancelled.
    virtual void setTimeLimit(int milliseconds) = 0;
    // Process (SQLite) or server backend (PostgreSQL) id of this connection.
    virtual qint64 processId() = 0;
    // What the server keeps of a login's password, made on this side, so that
    // the password itself is never part of a statement (PostgreSQL; empty
    // elsewhere).
    virtual QString passwordVerifier(const QString&, const QByteArray&) { return {}; }

private:
    std::unique_ptr<Cursor> m_ahead;
    bool m_readOnly = false;
};

std::unique_ptr<Backend> makeSqliteBackend();
std::unique_ptr<Backend> makePostgresBackend();

// ":NAME" placeholders to "?" with the list of names in order of appearance;
// string literals, quoted names, comments and "::" casts are left alone.
struct NamedSql
{
    QString sql;
    QStringList names;   // upper case
};
NamedSql translateNamed(const QString& sql);
// The values of the names in order (params by name, any case); a DbError
// (InvalidSql) for a name without a value.
QVariantList bindNamed(const NamedSql& named, const QVariantMap& params);
// "?" placeholders to "$1", "$2", ... (PostgreSQL); returns the count.
QString numberPlaceholders(const QString& sql, int* count);
// First keyword of a statement, upper case ("SELECT", "CREATE", ...).
QString leadingKeyword(const QString& sql);

// Conversions between engine text and canonical values.
QDate parseIsoDate(const char* s, int len);
QDateTime parseIsoDateTime(const char* s, int len);
QTime parseIsoTime(const char* s, int len);
// Money from the engine's decimal text ("-1234.5600"); other spellings go
// through Currency::parse, text that is no number gives 0.
kh::Currency parseMoney(const char* s, int len);
// An amount read from a money column: a DbError (OutOfRange) when it lies
// beyond what such a column holds exactly, instead of a wrong amount.
kh::Currency storedMoney(kh::Currency value);
kh::Currency storedMoneyFromUnits(qint64 units);
kh::Currency storedMoneyFromDouble(double value);
QString isoDate(const QDate& d);
QString isoDateTime(const QDateTime& dt);
QString isoTime(const QTime& t);

} // namespace kh::db::detail
