#pragma once
// Exchange files: what one installation hands another. One file per table,
// "<directory>/<name>.adt", an SQLite database of its own holding
//   - the table under its exchange name, with the live table's columns in
//     their order, declared as a tenant database on SQLite declares them
//     (so the structure-file type and size read back from the declaration);
//     the AutoInc column numbers the file's own rows;
//   - the column SOURCE_ROW: the sender's AutoInc value of the row;
//   - the table EXCHANGE_INFO with one row: the export run's set id, the
//     sender's id (kept per tenant), the sender's structure version, the
//     table's live name and the time of the export.
// A run writes every file under a temporary name and renames them at its end
// (also after a stop); an error or a killed process leaves the files of the
// earlier run as they were. Files of two runs are told apart by the set id.

#include "core/db/Catalogue.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kh::db { class Connection; class Rows; }

namespace kh::exchange {

inline const QString kSourceRow = QStringLiteral("SOURCE_ROW");
inline const QString kInfoTable = QStringLiteral("EXCHANGE_INFO");
inline const QString kFileSuffix = QStringLiteral(".adt");

struct ExchangeInfo
{
    QString setId;
    QString senderId;
    int versionMajor = 0;
    int versionMinor = 0;
    QString table;     // live table name
    QDateTime created;
};

// Errors of the exchange files; the message is the user's text.
class ExchangeError : public std::runtime_error
{
public:
    explicit ExchangeError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The sender id of the tenant: made once and kept in the database.
QString senderIdOf(kh::db::Connection& live);

// The file of an exchange table in dir ("Beleg" -> ".../Beleg.adt"), found
// without regard to case; empty when there is none.
QString findExchangeFile(const QString& dir, const QString& name);

class ExchangeRun;

// Writes one table's file (under its temporary name) inside one transaction.
class ExchangeWriter
{
public:
    ~ExchangeWriter();
    ExchangeWriter(const ExchangeWriter&) = delete;
    ExchangeWriter& operator=(const ExchangeWriter&) = delete;

    // Copies the current row by name: every column of the live table but
    // its AutoInc, which goes into SOURCE_ROW.
    void append(const kh::db::Rows& row);
    // The same from values in live column order.
    void append(const QVariantList& liveValues);
    qint64 count() const { return m_count; }
    const QString& name() const { return m_name; }

private:
    friend class ExchangeRun;
    ExchangeWriter(const QString& name, const QString& tempPath, const QString& finalDir,
                   const std::vector<kh::db::ColumnInfo>& columns, const ExchangeInfo& info, const QStringList& indexed);
    void finish();    // commit and close
    void discard();   // close and remove

    QString m_name;
    QString m_tempPath;
    QString m_finalDir;
    std::vector<kh::db::ColumnInfo> m_columns;
    QStringList m_indexed;
    std::vector<int> m_rowIndex;      // position of each column in the last Rows (-1 missing)
    const kh::db::Rows* m_lastRows = nullptr;
    int m_autoInc = -1;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    qint64 m_count = 0;
};

// One export run into a directory: its set id, its files.
class ExchangeRun
{
public:
    ExchangeRun(kh::db::Connection& live, const QString& dir);
    ~ExchangeRun();   // not committed: the temporary files go, the old files stay
    ExchangeRun(const ExchangeRun&) = delete;
    ExchangeRun& operator=(const ExchangeRun&) = delete;

    // Starts the file "<name>.adt" with the live table's present columns;
    // indexed: columns the receiver looks rows up by (indexed at the end).
    ExchangeWriter& table(const QString& name, const QString& liveTable, const QStringList& indexed = {});
    // Renames every file of the run into place, replacing the earlier ones.
    void commit();
    const ExchangeInfo& info() const { return m_info; }

private:
    kh::db::Connection& m_live;
    QString m_dir;
    ExchangeInfo m_info;
    std::vector<std::unique_ptr<ExchangeWriter>> m_writers;
    bool m_committed = false;
};

// One row read from an exchange file. Inside forEach its values are read
// from the file when first asked for; a copy holds them all.
class ExchangeRecord
{
public:
    ExchangeRecord() = default;
    ExchangeRecord(const ExchangeRecord& other);
    ExchangeRecord& operator=(const ExchangeRecord& other);

    const QVariant& value(int column) const;
    // By column name without regard to case; an invalid QVariant when the file lacks it.
    QVariant value(const QString& name) const;
    bool has(const QString& name) const;
    const QStringList& columns() const { return *m_columns; }
    qint64 sourceRow() const;

private:
    friend class ExchangeReader;
    int indexOf(const QString& name) const;
    void readAll() const;
    const QStringList* m_columns = nullptr;
    const QHash<QString, int>* m_index = nullptr;
    sqlite3_stmt* m_stmt = nullptr;   // the row being stepped (forEach only)
    mutable QVariantList m_values;
    mutable std::vector<char> m_read;
};

// Reads (and, for deleting a document, changes) one exchange file.
class ExchangeReader
{
public:
    // "%s ist keine Austauschdatei" for a file that is none.
    explicit ExchangeReader(const QString& path);
    ~ExchangeReader();
    ExchangeReader(const ExchangeReader&) = delete;
    ExchangeReader& operator=(const ExchangeReader&) = delete;

    const ExchangeInfo& info() const { return m_info; }
    const QString& path() const { return m_path; }
    const QString& tableName() const { return m_table; }   // as stored in the file
    const QStringList& columns() const { return m_columns; }
    // Declared column types as in the file.
    QString declaredType(const QString& column) const;

    // The rows matching where (over the file's columns, "" for all) in file
    // order; f returns false to stop.
    void forEach(const QString& where, const QVariantList& params,
                 const std::function<bool(const ExchangeRecord&)>& f) const;
    std::vector<ExchangeRecord> rows(const QString& where = {}, const QVariantList& params = {}) const;
    qint64 count(const QString& where = {}, const QVariantList& params = {}) const;
    // Runs changing statements in the file (one transaction per call list);
    // "{table}" stands for this file's table.
    void changeInOneTransaction(const std::vector<std::pair<QString, QVariantList>>& statements);
    // The same over this file and another one together, in one transaction
    // of both files; "{other}" stands for the other file's table.
    void changeInOneTransaction(const ExchangeReader& other, const std::vector<std::pair<QString, QVariantList>>& statements);

private:
    sqlite3_stmt* prepare(const QString& sql) const;
    QString m_path;
    QString m_table;
    QStringList m_columns;
    QHash<QString, int> m_index;
    QHash<QString, QString> m_declared;
    ExchangeInfo m_info;
    sqlite3* m_db = nullptr;
};

// The files of one import read together: each must exist ("Fehlende
// Import-Datei: <name>.adt !", in the order given), be an exchange file, and
// all must come from the same export run.
std::vector<std::unique_ptr<ExchangeReader>> openImportSet(const QString& dir, const QStringList& names);

// A value read from a file in the form the live column takes.
QVariant toLiveValue(const QVariant& raw, const kh::db::ColumnInfo& column);

} // namespace kh::exchange
