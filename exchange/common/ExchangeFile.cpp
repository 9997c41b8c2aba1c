/*
 * Carries live tables from one installation to another as SQLite files. For an export, an
 * ExchangeRun opens one ExchangeWriter per table, append fills a temporary file inside a single
 * transaction, and commit finishes all writers before it renames the first file. For an import,
 * openImportSet opens one ExchangeReader per name, forEach lends the callback a single
 * ExchangeRecord that is refilled row by row, and toLiveValue turns what bindValue stored back
 * into live types. The set id created with the run goes into each of its files and ties them
 * together on import.
 */
#include "exchange/common/ExchangeFile.h"

#include "core/base/Currency.h"
#include "core/base/DwFiles.h"
#include "core/db/Connection.h"
#include "core/db/TypeMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kh::exchange {

namespace {

// Key of the sender id in the live database. With another key senderIdOf would miss the stored id
// and create a new one.
const QString kSenderProperty = QStringLiteral("EXCHANGE_SENDER_ID");

// Table and column names cannot be bound as parameters, so they are spliced into the SQL in double
// quotes with inner quotes doubled: a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString sqliteText(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("SQLite");
}

// SQLITE_ROW and SQLITE_DONE are the good results of a step, SQLITE_OK that of the other calls.
// The text is the connection's latest error, so call this before other work on the same connection
// replaces it.
void check(sqlite3* db, int rc, const QString& what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw ExchangeError(QStringLiteral("%1: %2").arg(what, sqliteText(db)));
}

// The SQL may hold several statements separated by semicolons; sqlite3_exec stops at the first one
// that fails.
void execIn(sqlite3* db, const QString& sql, const QString& what)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before sqlite3_free releases it.
        const QString text = err ? QString::fromUtf8(err) : sqliteText(db);
        sqlite3_free(err);
        throw ExchangeError(QStringLiteral("%1: %2").arg(what, text));
    }
}

// SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the UTF-8 buffer dies
// when this function returns.
int bindText(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray u = s.toUtf8();
    return sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Values are stored as a tenant database on SQLite stores them.
int bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    // A null of whatever type becomes SQL NULL, and columnValue gives it back as an invalid
    // QVariant.
    if (v.isNull() || !v.isValid())
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong: return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: return bindText(st, i, v.toDate().toString(Qt::ISODate));
    // Keeps the milliseconds; toLiveValue tries this same pattern first, so the two must change
    // together.
    case QMetaType::QDateTime: return bindText(st, i, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    case QMetaType::QTime: return bindText(st, i, v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    default:
        // Currency gets its meta type id at run time, so it cannot be a case label and is tested
        // here.
        if (v.typeId() == qMetaTypeId<kh::Currency>()) {
            const kh::Currency c = v.value<kh::Currency>();
            // A whole amount is stored as an integer and any other as a floating point number: a
            // raw value of 3 * Scale is bound as 3. toLiveValue accepts both forms.
            if (c.raw() % kh::Currency::Scale == 0)
                return sqlite3_bind_int64(st, i, c.raw() / kh::Currency::Scale);
            return sqlite3_bind_double(st, i, c.toDouble());
        }
        return bindText(st, i, v.toString());
    }
}

// The storage class of the single value decides, not the declared column type, so one column may
// yield different QVariant types from row to row. Text and blobs are copied because SQLite's
// pointers end with the next step.
QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: return QVariant();
    }
}

// SQLite counts parameters from 1, so params[0] goes to the first mark. A list that is too long
// throws; marks without a value stay NULL.
void bindAll(sqlite3* db, sqlite3_stmt* st, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        check(db, bindValue(st, i + 1, params[i]), QStringLiteral("Parameter"));
}

// "<dir>/.<name>.adt.<pid>.part": the file a run writes before the rename.
QString tempName(const QString& name)
{
    // For "Beleg" and process 4711 this gives ".Beleg.adt.4711.part". removeLeftovers takes the
    // name apart again, so both must keep the same layout.
    return QStringLiteral(".%1%2.%3.part").arg(name, kFileSuffix).arg(qint64(::getpid()));
}

// Removes what a killed run of this name left behind (its process is gone).
void removeLeftovers(const QString& dir, const QString& name)
{
    const QString prefix = u'.' + name + kFileSuffix + u'.';
    // QDir::Hidden is needed because the names start with a dot. The filter reads the name as a
    // wildcard pattern, hence the plain prefix test in the loop.
    const QStringList parts = QDir(dir).entryList({u'.' + name + kFileSuffix + QStringLiteral(".*.part")},
                                                  QDir::Files | QDir::Hidden);
    for (const QString& part : parts) {
        if (!part.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // From ".Beleg.adt.4711.part" the prefix ".Beleg.adt." is cut, then the five characters of
        // ".part", which leaves 4711. Anything that is not a number is left alone.
        const qint64 pid = part.mid(prefix.size()).chopped(5).toLongLong(&ok);
        if (!ok || pid == ::getpid())
            continue;
        // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
        // exists but belongs to another user, so its file is kept as well.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;   // still writing
        QFile::remove(QDir(dir).filePath(part));
    }
}

// A rename changes the directory, not the file, so the directory needs its own fsync for the new
// names to survive a power loss.
void syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ExchangeError::ExchangeError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

QString senderIdOf(kh::db::Connection& live)
{
    // The usual case: the id exists and no transaction is opened.
    QString id = live.dictionaryProperty(kSenderProperty);
    if (!id.trimmed().isEmpty())
        return id.trimmed();
    kh::db::Transaction tx(live, true);
    // Read again inside the transaction, because another session may have stored an id since the
    // first read; that one is then used instead of a second one.
    id = live.dictionaryProperty(kSenderProperty).trimmed();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        live.setDictionaryProperty(kSenderProperty, id);
    }
    tx.commit();
    return id;
}

QString findExchangeFile(const QString& dir, const QString& name)
{
    return kh::findFileNoCase(dir, name + kFileSuffix);
}

// ---------------------------------------------------------------- writing

ExchangeWriter::ExchangeWriter(const QString& name, const QString& tempPath, const QString& finalDir,
                               const std::vector<kh::db::ColumnInfo>& columns, const ExchangeInfo& info,
                               const QStringList& indexed)
    : m_name(name), m_tempPath(tempPath), m_finalDir(finalDir), m_columns(columns), m_indexed(indexed)
{
    // A file already at this path would make the CREATE TABLE below fail.
    QFile::remove(m_tempPath);
    // NOMUTEX leaves out SQLite's own locking of the connection, so a writer must not be used by
    // two threads at once.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_tempPath).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It holds the error text
        // and must still be closed, in that order.
        const QString text = sqliteText(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ExchangeError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_tempPath), text));
    }
    // The file is private to this run until the rename: no journal; synced on commit.
    execIn(m_db, QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; BEGIN"), m_name);
    QStringList decl, insertCols, marks;
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const kh::db::ColumnInfo& c = m_columns[size_t(i)];
        // A column without a type name is declared as CHAR. The AutoInc column becomes the rowid
        // of the file, which is what ORDER BY rowid in forEach sorts by.
        const QString type = c.autoIncrement ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                             : kh::db::TypeMap::columnType(kh::db::Engine::SQLite,
                                                                           c.typeName.isEmpty() ? QStringLiteral("CHAR") : c.typeName,
                                                                           c.length, c.decimals);
        decl << quoted(c.name) + u' ' + type;
        // Left out of the INSERT so that SQLite numbers the rows itself. Live columns ID
        // (AutoInc), NAME and PRICE give the insert columns NAME, PRICE and SOURCE_ROW with three
        // marks.
        if (c.autoIncrement) {
            if (m_autoInc < 0)
                m_autoInc = i;
            continue;
        }
        insertCols << quoted(c.name);
        marks << QStringLiteral("?");
    }
    // SOURCE_ROW must stay the last insert column, since append binds it after all the others.
    decl << quoted(kSourceRow) + QStringLiteral(" INTEGER");
    insertCols << quoted(kSourceRow);
    marks << QStringLiteral("?");
    execIn(m_db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(m_name), decl.join(QStringLiteral(", "))), m_name);
    execIn(m_db, QStringLiteral("CREATE TABLE %1 (SET_ID TEXT, SENDER_ID TEXT, VERSION_MAJOR INTEGER, VERSION_MINOR INTEGER, "
                                "TABLE_NAME TEXT, CREATED TEXT)").arg(kInfoTable), m_name);
    sqlite3_stmt* st = nullptr;
    check(m_db, sqlite3_prepare_v2(m_db, "INSERT INTO EXCHANGE_INFO VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr), m_name);
    bindText(st, 1, info.setId);
    bindText(st, 2, info.senderId);
    sqlite3_bind_int(st, 3, info.versionMajor);
    sqlite3_bind_int(st, 4, info.versionMinor);
    bindText(st, 5, info.table);
    bindText(st, 6, info.created.toString(Qt::ISODate));
    // The result is kept so that the statement is finalized before check can throw.
    const int stepped = sqlite3_step(st);
    sqlite3_finalize(st);
    check(m_db, stepped, m_name);
    // One arg call with three texts replaces all places in a single pass, so a percent sign in a
    // column name is not taken for a placeholder.
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(m_name), insertCols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8();
    // The statement is reused for each row until finish or discard; the persistent flag tells
    // SQLite that it will live long.
    check(m_db, sqlite3_prepare_v3(m_db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr), m_name);
}

// Does nothing after a successful run: finish has closed the database and commit has cleared the
// temporary path.
ExchangeWriter::~ExchangeWriter()
{
    discard();
}

void ExchangeWriter::append(const kh::db::Rows& row)
{
    // Column positions are looked up by name once per Rows object, recognised by its address, and
    // not once per row. The object must therefore keep its column layout between calls.
    if (m_lastRows != &row) {
        m_rowIndex.clear();
        for (const kh::db::ColumnInfo& c : m_columns)
            m_rowIndex.push_back(row.indexOf(c.name));
        m_lastRows = &row;
    }
    QVariantList values;
    values.reserve(int(m_columns.size()));
    // A live column that the Rows lacks is written as NULL.
    for (int idx : m_rowIndex)
        values << (idx < 0 ? QVariant() : row.value(idx));
    append(values);
}

void ExchangeWriter::append(const QVariantList& liveValues)
{
    // The insert statement is gone once finish or discard has run, so a late row is refused.
    if (!m_insert)
        throw ExchangeError(QStringLiteral("%1: Datei geschlossen").arg(m_name));
    // i runs over the live columns and p over the marks; they drift apart after the AutoInc
    // column. With ID (AutoInc), NAME, PRICE and the values 7, "A", 3, mark 1 gets "A", mark 2
    // gets 3 and mark 3, SOURCE_ROW, gets 7.
    int p = 1;
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (m_columns[size_t(i)].autoIncrement)
            continue;
        check(m_db, bindValue(m_insert, p++, i < liveValues.size() ? liveValues[i] : QVariant()), m_name);
    }
    // SOURCE_ROW stays NULL when the live table has no AutoInc column or the list ends before it.
    check(m_db, bindValue(m_insert, p, m_autoInc >= 0 && m_autoInc < liveValues.size() ? liveValues[m_autoInc] : QVariant()),
          m_name);
    // The statement is reset before the result is checked, so it is ready for another row even
    // when this one throws. Only rows that were stored are counted.
    const int rc = sqlite3_step(m_insert);
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
    check(m_db, rc, m_name);
    ++m_count;
}

void ExchangeWriter::finish()
{
    // Already finished or discarded, so a second call is harmless.
    if (!m_db)
        return;
    // sqlite3_close refuses a connection that still has open statements, so the insert goes first.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    // Building the index once over the finished table costs less than updating it with each
    // inserted row.
    if (!m_indexed.isEmpty()) {
        QStringList cols;
        for (const QString& c : m_indexed)
            cols << quoted(c);
        execIn(m_db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                         .arg(quoted(QStringLiteral("IX_") + m_name), quoted(m_name), cols.join(QStringLiteral(", "))),
               m_name);
    }
    // Ends the transaction begun in the constructor; until here the rows are not committed.
    execIn(m_db, QStringLiteral("COMMIT"), m_name);
    const int rc = sqlite3_close(m_db);
    m_db = nullptr;
    if (rc != SQLITE_OK)
        throw ExchangeError(QStringLiteral("%1: nicht geschlossen").arg(m_name));
}

// There is no journal to roll back with, so uncommitted work is dropped by deleting the file.
// Pointers are cleared along the way, which allows repeated calls.
void ExchangeWriter::discard()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

ExchangeRun::ExchangeRun(kh::db::Connection& live, const QString& dir) : m_live(live), m_dir(dir)
{
    // Tested first, so that a wrong directory fails before senderIdOf may write a new id into the
    // live database.
    if (!QFileInfo(dir).isDir())
        throw ExchangeError(QStringLiteral("Verzeichnis ungültig !"));
    // m_info is the pattern for all files of the run; table() copies it and fills in only the live
    // table's name.
    m_info.setId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_info.senderId = senderIdOf(live);
    m_info.versionMajor = live.versionMajor();
    m_info.versionMinor = live.versionMinor();
    m_info.created = QDateTime::currentDateTime();
}

// If commit stopped between two renames, the files already in place stay, because their temporary
// paths were cleared; the remaining temporary files are removed.
ExchangeRun::~ExchangeRun()
{
    if (!m_committed)
        m_writers.clear();   // each removes its temporary file
}

ExchangeWriter& ExchangeRun::table(const QString& name, const QString& liveTable, const QStringList& indexed)
{
    const std::vector<kh::db::ColumnInfo> cols = m_live.catalogue().columns(liveTable);
    // An empty column list is taken as a missing table.
    if (cols.empty())
        throw ExchangeError(QStringLiteral("%1 nicht vorhanden").arg(liveTable));
    removeLeftovers(m_dir, name);
    ExchangeInfo info = m_info;
    info.table = liveTable;
    // Plain new, because the constructor is private and std::make_unique is not a friend of the
    // writer.
    m_writers.push_back(std::unique_ptr<ExchangeWriter>(
        new ExchangeWriter(name, QDir(m_dir).filePath(tempName(name)), m_dir, cols, info, indexed)));
    // The vector holds pointers, so this reference stays valid when further tables are added. It
    // ends with the run.
    return *m_writers.back();
}

void ExchangeRun::commit()
{
    for (auto& w : m_writers)
        w->finish();
    // Every file is complete on disk before the first one replaces its
    // predecessor; a kill between two renames leaves files of two runs,
    // which the import refuses by their set ids.
    for (auto& w : m_writers) {
        const QString target = QDir(m_dir).filePath(w->name() + kFileSuffix);
        // Looked up before the rename, so that it names the earlier file and not the one moved in
        // below.
        const QString other = findExchangeFile(m_dir, w->name());
        // Both paths lie in the same directory, so the rename replaces an existing target in one
        // step and readers see either the old or the new file.
        if (::rename(QFile::encodeName(w->m_tempPath).constData(), QFile::encodeName(target).constData()) != 0)
            throw ExchangeError(QStringLiteral("%1 nicht geschrieben").arg(QDir::toNativeSeparators(target)));
        // From here the file no longer belongs to the writer, whose destructor removes whatever
        // this path names.
        w->m_tempPath.clear();
        // An earlier file spelt otherwise ("beleg.ADT") would be found instead.
        if (!other.isEmpty() && QFileInfo(other).fileName() != QFileInfo(target).fileName())
            QFile::remove(other);
    }
    syncDirectory(m_dir);
    m_committed = true;
}

// ---------------------------------------------------------------- reading

ExchangeRecord::ExchangeRecord(const ExchangeRecord& other)
{
    *this = other;
}

// Makes a copy that no longer needs the statement: the source first reads its remaining columns
// while its row is still current, then the copy takes the values and marks all as read. The column
// list and index remain pointers into the ExchangeReader, so a copy must not outlive it.
ExchangeRecord& ExchangeRecord::operator=(const ExchangeRecord& other)
{
    if (this == &other)
        return *this;
    other.readAll();
    m_columns = other.m_columns;
    m_index = other.m_index;
    m_stmt = nullptr;
    m_values = other.m_values;
    m_read.assign(m_values.size(), 1);
    return *this;
}

void ExchangeRecord::readAll() const
{
    for (int i = 0; i < m_values.size(); ++i)
        value(i);
}

// Decodes a column on first use and keeps it, so columns nobody asks for cost nothing. The index
// is not checked and must lie within the row. The reference points into the record, whose content
// changes with the next row of forEach.
const QVariant& ExchangeRecord::value(int column) const
{
    if (m_stmt && !m_read[size_t(column)]) {
        m_values[column] = columnValue(m_stmt, column);
        m_read[size_t(column)] = 1;
    }
    return m_values[column];
}

// The index holds each column as spelt in the file and in upper case. For a column "Preis", asking
// for "preis" misses at first and is then found as "PREIS". The record must come from a reader,
// since a default-constructed one has no index.
int ExchangeRecord::indexOf(const QString& name) const
{
    auto it = m_index->constFind(name);   // the spelling of the file, without a copy
    if (it == m_index->constEnd())
        it = m_index->constFind(name.toUpper());
    return it == m_index->constEnd() ? -1 : *it;
}

QVariant ExchangeRecord::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : value(i);
}

bool ExchangeRecord::has(const QString& name) const
{
    return indexOf(name) >= 0;
}

// Gives 0 when the row was written without a source value.
qint64 ExchangeRecord::sourceRow() const
{
    return value(kSourceRow).toLongLong();
}

ExchangeReader::ExchangeReader(const QString& path) : m_path(path)
{
    const QString notOne = QStringLiteral("%1 ist keine Austauschdatei").arg(QDir::toNativeSeparators(path));
    if (!QFileInfo(path).isFile())
        throw ExchangeError(notOne);
    // Opened for writing because changeInOneTransaction needs it; if that fails, a read-only
    // connection still allows an import.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ExchangeError(notOne);
    }
    // Waits up to 30 seconds for another process's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 30000);
    // SQLite looks into the file only at the first query, so content that is no database shows up
    // here and not when opening.
    try {
        QStringList tables;
        // Names starting with sqlite_ are SQLite's own, such as the sqlite_sequence table that
        // AUTOINCREMENT creates. Counting them would break the test for exactly two tables.
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << columnValue(st, 0).toString();
        sqlite3_finalize(st);
        if (!tables.contains(kInfoTable) || tables.size() != 2)
            throw ExchangeError(notOne);
        tables.removeAll(kInfoTable);
        m_table = tables.first();
        st = prepare(QStringLiteral("SELECT SET_ID, SENDER_ID, VERSION_MAJOR, VERSION_MINOR, TABLE_NAME, CREATED FROM EXCHANGE_INFO"));
        if (sqlite3_step(st) != SQLITE_ROW) {
            sqlite3_finalize(st);
            throw ExchangeError(notOne);
        }
        m_info.setId = columnValue(st, 0).toString();
        m_info.senderId = columnValue(st, 1).toString();
        m_info.versionMajor = columnValue(st, 2).toInt();
        m_info.versionMinor = columnValue(st, 3).toInt();
        m_info.table = columnValue(st, 4).toString();
        m_info.created = QDateTime::fromString(columnValue(st, 5).toString(), Qt::ISODate);
        sqlite3_finalize(st);
        st = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        bindText(st, 1, m_table);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = columnValue(st, 0).toString();
            // Both spellings get the same position, taken before the name is appended: the first
            // column "Name" is entered as "NAME" and "Name", each with 0.
            m_index.insert(name.toUpper(), int(m_columns.size()));
            m_index.insert(name, int(m_columns.size()));
            m_columns << name;
            m_declared.insert(name.toUpper(), columnValue(st, 1).toString());
        }
        sqlite3_finalize(st);
        if (m_info.setId.isEmpty() || m_info.senderId.isEmpty() || !m_index.contains(kSourceRow))
            throw ExchangeError(notOne);
    } catch (const ExchangeError&) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here. Whatever went wrong, the user gets the one message.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ExchangeError(notOne);
    }
}

ExchangeReader::~ExchangeReader()
{
    if (m_db)
        sqlite3_close(m_db);
}

QString ExchangeReader::declaredType(const QString& column) const
{
    return m_declared.value(column.toUpper());
}

// The caller owns the statement and has to finalize it.
sqlite3_stmt* ExchangeReader::prepare(const QString& sql) const
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        throw ExchangeError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), sqliteText(m_db)));
    }
    return st;
}

// The where text is inserted into the SQL as it stands, so values belong in params. The record
// handed to f is valid during that call only; copy it to keep it.
void ExchangeReader::forEach(const QString& where, const QVariantList& params,
                             const std::function<bool(const ExchangeRecord&)>& f) const
{
    QString sql = QStringLiteral("SELECT * FROM %1").arg(quoted(m_table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY rowid");
    sqlite3_stmt* st = prepare(sql);
    // Finalizes the statement on each way out, also when f, the binding or a step throws.
    struct Finalize { sqlite3_stmt* s; ~Finalize() { sqlite3_finalize(s); } } guard{st};
    bindAll(m_db, st, params);
    ExchangeRecord rec;
    rec.m_columns = &m_columns;
    rec.m_index = &m_index;
    const int n = sqlite3_column_count(st);
    rec.m_values.resize(n);
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            check(m_db, rc, QDir::toNativeSeparators(m_path));
        rec.m_stmt = st;
        // Clearing the flags makes value() read the new row and not return what it kept from the
        // previous one.
        rec.m_read.assign(size_t(n), 0);
        const bool goOn = f(rec);
        // Cuts the record off from the statement before the next step moves it to another row.
        rec.m_stmt = nullptr;
        if (!goOn)
            break;
    }
}

// push_back copies each record and so reads all its columns. The result must not outlive this
// reader; for large files forEach needs far less memory.
std::vector<ExchangeRecord> ExchangeReader::rows(const QString& where, const QVariantList& params) const
{
    std::vector<ExchangeRecord> out;
    forEach(where, params, [&](const ExchangeRecord& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

qint64 ExchangeReader::count(const QString& where, const QVariantList& params) const
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(m_table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sqlite3_stmt* st = prepare(sql);
    bindAll(m_db, st, params);
    qint64 n = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

void ExchangeReader::changeInOneTransaction(const std::vector<std::pair<QString, QVariantList>>& statements)
{
    // IMMEDIATE takes the write lock at the start, so waiting for another process happens here and
    // not halfway through the statements.
    execIn(m_db, QStringLiteral("BEGIN IMMEDIATE"), m_path);
    try {
        for (const auto& [sql, params] : statements) {
            // The prefix "main." keeps this file's table apart from one of the same name in an
            // attached file. Each entry holds one SQL statement, since only the first in a text is
            // prepared.
            sqlite3_stmt* st = prepare(QString(sql).replace(QStringLiteral("{table}"), QStringLiteral("main.") + quoted(m_table)));
            bindAll(m_db, st, params);
            const int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            check(m_db, rc, QDir::toNativeSeparators(m_path));
        }
        execIn(m_db, QStringLiteral("COMMIT"), m_path);
    } catch (...) {
        // Also reached when preparing or binding fails, so either all statements take effect or
        // none.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void ExchangeReader::changeInOneTransaction(const ExchangeReader& other,
                                            const std::vector<std::pair<QString, QVariantList>>& statements)
{
    sqlite3_stmt* at = prepare(QStringLiteral("ATTACH DATABASE ? AS other"));
    bindText(at, 1, other.path());
    const int rc = sqlite3_step(at);
    sqlite3_finalize(at);
    check(m_db, rc, QDir::toNativeSeparators(other.path()));
    // Runs after the inner call has committed or rolled back, also on an exception, and frees the
    // name "other" for the next call.
    struct Detach { sqlite3* db; ~Detach() { sqlite3_exec(db, "DETACH DATABASE other", nullptr, nullptr, nullptr); } } detach{m_db};
    std::vector<std::pair<QString, QVariantList>> both;
    // Only {other} is replaced here and {table} is left to the other overload. For a table Pos,
    // "DELETE FROM {other}" becomes DELETE FROM other."Pos".
    for (const auto& [sql, params] : statements)
        both.emplace_back(QString(sql).replace(QStringLiteral("{other}"), QStringLiteral("other.") + quoted(other.tableName())),
                          params);
    changeInOneTransaction(both);
}

std::vector<std::unique_ptr<ExchangeReader>> openImportSet(const QString& dir, const QStringList& names)
{
    std::vector<std::unique_ptr<ExchangeReader>> out;
    QStringList paths;
    // All files are looked up before one is opened, so a missing file is reported ahead of a
    // damaged one.
    for (const QString& name : names) {
        const QString path = findExchangeFile(dir, name);
        if (path.isEmpty())
            throw ExchangeError(QStringLiteral("Fehlende Import-Datei: %1%2 !").arg(name, kFileSuffix));
        paths << path;
    }
    for (int i = 0; i < names.size(); ++i) {
        out.push_back(std::make_unique<ExchangeReader>(paths[i]));
        // The table inside must bear the requested name, so a file that was merely renamed is
        // refused.
        if (out.back()->tableName().compare(names[i], Qt::CaseInsensitive) != 0)
            throw ExchangeError(QStringLiteral("%1 ist keine Austauschdatei").arg(QDir::toNativeSeparators(paths[i])));
        // Each file is compared with the first one. The result keeps the order of names, so
        // readers can be matched by position.
        if (out.back()->info().setId != out.front()->info().setId)
            throw ExchangeError(QStringLiteral("Die Importdateien stammen nicht aus demselben Export !"));
    }
    return out;
}

QVariant toLiveValue(const QVariant& raw, const kh::db::ColumnInfo& column)
{
    using kh::db::FieldType;
    if (!raw.isValid() || raw.isNull())
        return QVariant();
    switch (column.fieldType) {
    case FieldType::String:
    case FieldType::Memo: return raw.toString();
    // A fraction is cut off, 3.9 to 3, whereas QVariant's own conversion from double would round
    // it to 4.
    case FieldType::Integer: return raw.typeId() == QMetaType::Double ? QVariant(qint64(raw.toDouble())) : QVariant(raw.toLongLong());
    case FieldType::Float: return raw.toDouble();
    // Reverses bindValue: whole amounts arrive as integers, others as doubles. Text is parsed, and
    // text that is no amount gives null.
    case FieldType::Currency: {
        if (raw.typeId() == QMetaType::LongLong)
            return QVariant::fromValue(kh::Currency::fromInt(raw.toLongLong()));
        if (raw.typeId() == QMetaType::Double)
            return QVariant::fromValue(kh::Currency::fromDouble(raw.toDouble()));
        const std::optional<kh::Currency> c = kh::Currency::parse(raw.toString());
        return c ? QVariant::fromValue(*c) : QVariant();
    }
    case FieldType::Boolean:
        // Of texts only "1", "true" and "t" count as true, without regard to case and outer
        // blanks; any other text is false.
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toLower();
            return s == u"1" || s == u"true" || s == u"t";
        }
        return raw.toLongLong() != 0;
    case FieldType::Date: {
        // The first ten characters hold yyyy-MM-dd, so a text with date and time also gives its
        // date. An unreadable one becomes null.
        const QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Time: {
        QTime t = QTime::fromString(raw.toString(), QStringLiteral("HH:mm:ss.zzz"));
        if (!t.isValid())
            t = QTime::fromString(raw.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::DateTime: {
        // Tries the pattern bindValue writes, then ISO with its "T" separator; a text that fits
        // neither becomes null.
        QDateTime t = QDateTime::fromString(raw.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!t.isValid())
            t = QDateTime::fromString(raw.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::Blob: return raw.toByteArray();
    case FieldType::Unknown: return raw;
    }
    return raw;
}

} // namespace kh::exchange
