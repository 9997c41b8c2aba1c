// The server engine: PostgreSQL through libpq. Statements are prepared once
// per connection and SQL text, parameters go as text with their types
// inferred by the server, results come as text and are converted by column
// type; the rows of datasets come in binary where every column has a binary
// form we read (PgBinary.h). While progress callbacks are set, statements run
// asynchronously so that the abort callback can cancel them.

#include "core/db/Backend.h"
#include "core/base/Currency.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/PgBinary.h"
#include "core/db/Progress.h"

#include <QHash>
#include <QLocale>

#include <libpq-fe.h>
#include <poll.h>

namespace kh::db::detail {

namespace {

// Type oids of the built-in types we convert.
enum : Oid {
    BOOLOID = 16, BYTEAOID = 17, CHAROID = 18, NAMEOID = 19, INT8OID = 20, INT2OID = 21, INT4OID = 23,
    TEXTOID = 25, OIDOID = 26, TIDOID = 27, XIDOID = 28, FLOAT4OID = 700, FLOAT8OID = 701, BPCHAROID = 1042, VARCHAROID = 1043,
    DATEOID = 1082, TIMEOID = 1083, TIMESTAMPOID = 1114, TIMESTAMPTZOID = 1184, NUMERICOID = 1700,
};

int mapState(const QByteArray& st)
{
    if (st == "23505") return ErrorCode::DuplicateKey;
    if (st == "42P01") return ErrorCode::FileNotFound;
    if (st == "57014") return ErrorCode::Cancelled;
    if (st == "55P03") return ErrorCode::RecordLocked;
    if (st == "22003") return ErrorCode::OutOfRange;
    if (st == "XX001" || st == "XX002") return ErrorCode::TableCorrupt;
    if (st.startsWith("08") || st == "57P01" || st == "53300") return ErrorCode::ServerAccess;
    return 0;
}

[[noreturn]] void throwResult(PGconn* conn, PGresult* res)
{
    QByteArray state;
    QString text;
    if (res) {
        state = QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        const char* prim = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        text = QString::fromUtf8(prim ? prim : PQresultErrorMessage(res)).trimmed();
        PQclear(res);
    } else {
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        state = "08000";
    }
    const int code = mapState(state);
    QString msg = code == ErrorCode::Cancelled ? QStringLiteral("Die Abfrage wurde abgebrochen") : text;
    throw DbError(code, msg, text, QString::fromLatin1(state));
}

QByteArray paramText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::Double:
    // The shortest text that reads back as the same double: a float column
    // gets the same value, a numeric one the decimal that was typed (2.675,
    // not 2.6749999999999998).
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
    case QMetaType::QDate: return isoDate(v.toDate()).toLatin1();
    case QMetaType::QDateTime: return isoDateTime(v.toDateTime()).toLatin1();
    case QMetaType::QTime: return isoTime(v.toTime()).toLatin1();
    case QMetaType::QByteArray: return QByteArrayLiteral("\\x") + v.toByteArray().toHex();
    default:
        if (v.typeId() == qMetaTypeId<kh::Currency>())
            return v.value<kh::Currency>().toPlainString().toLatin1();
        return v.toString().toUtf8();
    }
}

FieldType typeOf(Oid oid, int mod, int* size, int* decimals)
{
    *size = 0;
    *decimals = 0;
    switch (oid) {
    case BOOLOID: return FieldType::Boolean;
    case INT2OID:
    case INT4OID:
    case INT8OID:
    case OIDOID: return FieldType::Integer;
    case FLOAT4OID:
    case FLOAT8OID: return FieldType::Float;
    case NUMERICOID:
        if (mod >= 4) {
            *size = ((mod - 4) >> 16) & 0xffff;
            *decimals = (mod - 4) & 0xffff;
            if (*decimals <= 4) return FieldType::Currency;
        }
        return FieldType::Float;
    case VARCHAROID:
    case BPCHAROID:
        *size = mod >= 4 ? mod - 4 : 0;
        return FieldType::String;
    case TEXTOID: return FieldType::Memo;
    case DATEOID: return FieldType::Date;
    case TIMEOID: return FieldType::Time;
    case TIMESTAMPOID:
    case TIMESTAMPTZOID: return FieldType::DateTime;
    case BYTEAOID: return FieldType::Blob;
    default: return FieldType::String;
    }
}

class PgBackend;

class PgCursor : public Cursor
{
public:
    explicit PgCursor(PGresult* res) : m_res(res)
    {
        const int n = PQnfields(res);
        m_rows = PQntuples(res);
        m_cols.resize(size_t(n));
        m_read.resize(size_t(n));
        m_binary = n > 0 && PQfformat(res, 0) == 1;
        for (int i = 0; i < n; ++i) {
            ColumnMeta& c = m_cols[size_t(i)];
            // The server folds unquoted names to lower case; the system's names are upper case.
            c.name = QString::fromUtf8(PQfname(res, i)).toUpper();
            const Oid oid = PQftype(res, i);
            c.type = typeOf(oid, PQfmod(res, i), &c.size, &c.decimals);
            ColumnRead& read = m_read[size_t(i)];
            read.trim = oid == BPCHAROID;
            read.mayBeEmpty = !neverEmpty(oid);
            if (m_binary) read.how = pgbinary::reading(oid, c.type);
        }
    }
    ~PgCursor() override { PQclear(m_res); }

    const std::vector<ColumnMeta>& columns() const override { return m_cols; }

    bool fetch(QVariant* out) override
    {
        if (m_binary) {
            // through a cell: one reading of the binary form
            m_scratch.reset(int(m_cols.size()));
            Cell* row = m_scratch.appendRow();
            if (!fetchInto(m_scratch, row)) return false;
            for (size_t i = 0; i < m_cols.size(); ++i) out[i] = m_scratch.value(row[i]);
            return true;
        }
        if (m_pos >= m_rows) return false;
        const int r = m_pos++;
        for (size_t i = 0; i < m_cols.size(); ++i) {
            const int c = int(i);
            const int len = PQgetlength(m_res, r, c);
            if (len == 0 && isNull(r, c)) { out[i] = QVariant(); continue; }
            const char* p = PQgetvalue(m_res, r, c);
            switch (m_cols[i].type) {
            case FieldType::Boolean: out[i] = QVariant(p[0] == 't'); break;
            case FieldType::Integer: out[i] = QVariant(qint64(strtoll(p, nullptr, 10))); break;
            case FieldType::Float: out[i] = QVariant(strtod(p, nullptr)); break;
            case FieldType::Currency: out[i] = QVariant::fromValue(parseMoney(p, len)); break;
            case FieldType::Date: out[i] = QVariant(parseIsoDate(p, len)); break;
            case FieldType::DateTime: out[i] = QVariant(parseIsoDateTime(p, len)); break;
            case FieldType::Time: out[i] = QVariant(parseIsoTime(p, len)); break;
            case FieldType::Blob: {
                size_t n = 0;
                unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
                out[i] = QByteArray(reinterpret_cast<const char*>(b), qsizetype(n));
                PQfreemem(b);
                break;
            }
            default: {
                int l = len;
                if (m_read[i].trim) while (l > 0 && p[l - 1] == ' ') --l;
                out[i] = QString::fromUtf8(p, l);
            }
            }
        }
        return true;
    }

    bool fetchInto(RowStore& store, Cell* out) override
    {
        if (m_pos >= m_rows) return false;
        const int r = m_pos++;
        if (m_binary) {
            const ColumnRead* read = m_read.data();
            const int n = int(m_read.size());
            for (int c = 0; c < n; ++c) {
                const int len = PQgetlength(m_res, r, c);
                if (len == 0 && (!read[c].mayBeEmpty || PQgetisnull(m_res, r, c))) { RowStore::setNull(out[c]); continue; }
                pgbinary::decode(store, out[c], read[c].how, PQgetvalue(m_res, r, c), len);
            }
            return true;
        }
        for (size_t i = 0; i < m_cols.size(); ++i) {
            const int c = int(i);
            // only an empty value can be null: one call less per value
            const int len = PQgetlength(m_res, r, c);
            if (len == 0 && isNull(r, c)) { RowStore::setNull(out[i]); continue; }
            const char* p = PQgetvalue(m_res, r, c);
            switch (m_cols[i].type) {
            case FieldType::Boolean: RowStore::setBool(out[i], p[0] == 't'); break;
            case FieldType::Integer: RowStore::setInt(out[i], qint64(strtoll(p, nullptr, 10))); break;
            case FieldType::Float: RowStore::setFloat(out[i], strtod(p, nullptr)); break;
            case FieldType::Currency: RowStore::setMoney(out[i], parseMoney(p, len)); break;
            case FieldType::Date: RowStore::setIsoDate(out[i], p, len); break;
            case FieldType::Time: RowStore::setTime(out[i], parseIsoTime(p, len)); break;
            case FieldType::DateTime: store.set(out[i], QVariant(parseIsoDateTime(p, len))); break;
            case FieldType::Blob: {
                size_t n = 0;
                unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
                store.setBytes(out[i], reinterpret_cast<const char*>(b), qsizetype(n));
                PQfreemem(b);
                break;
            }
            default: {
                int l = len;
                if (m_read[i].trim) while (l > 0 && p[l - 1] == ' ') --l;
                store.setText(out[i], p, l);
            }
            }
        }
        return true;
    }

private:
    // Types whose values, as text and in binary, always have at least one
    // byte: an empty one of theirs is null without asking.
    static bool neverEmpty(Oid oid)
    {
        switch (oid) {
        case BOOLOID:
        case INT2OID:
        case INT4OID:
        case INT8OID:
        case OIDOID:
        case FLOAT4OID:
        case FLOAT8OID:
        case NUMERICOID:
        case DATEOID:
        case TIMEOID:
        case TIMESTAMPOID:
        case TIMESTAMPTZOID:
        case TIDOID:
        case XIDOID: return true;
        default: return false;   // texts and bytes can be empty, unknown types too
        }
    }
    // an empty value (length 0) of column c in row r
    bool isNull(int r, int c) const { return !m_read[size_t(c)].mayBeEmpty || PQgetisnull(m_res, r, c); }

    // What reading a column's values needs, settled once per result.
    struct ColumnRead
    {
        pgbinary::Reading how = pgbinary::Reading::Text;   // binary rows only
        bool trim = false;         // blanks at the end of a fixed-length text go
        bool mayBeEmpty = false;   // an empty value may be a value, not null
    };

    PGresult* m_res;
    int m_rows = 0;
    int m_pos = 0;
    std::vector<ColumnMeta> m_cols;
    std::vector<ColumnRead> m_read;
    bool m_binary = false;
    RowStore m_scratch;   // fetch() of binary rows
};

class PgBackend : public Backend
{
public:
    ~PgBackend() override { close(); }
    Engine engine() const override { return Engine::PostgreSQL; }

    void open(const ConnectionParams& p) override
    {
        close();
        // libpq gets the options exactly as they were checked: no second
        // reading of the text (a dbname holding "key=value" stays a name).
        ConnectionString options = ConnectionString::parse(p.database);
        options.set(QStringLiteral("application_name"),
                    (p.applicationName.isEmpty() ? QStringLiteral("Kistenhof2000") : p.applicationName).left(60));
        options.set(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
        std::vector<std::pair<QByteArray, QByteArray>> texts;
        for (const auto& [key, value] : options.options())
            texts.emplace_back(key.toUtf8(), value.toUtf8());
        std::vector<const char*> keys;
        std::vector<const char*> vals;
        for (const auto& [key, value] : texts) {
            keys.push_back(key.constData());
            vals.push_back(value.constData());
        }
        keys.push_back(nullptr);
        vals.push_back(nullptr);
        m_conn = PQconnectdbParams(keys.data(), vals.data(), 0);
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            const QString text = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("libpq");
            if (m_conn) PQfinish(m_conn);
            m_conn = nullptr;
            throw DbError(ErrorCode::ServerAccess, text, text, QStringLiteral("08001"));
        }
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
        // No statement is compiled to machine code (JIT, from PostgreSQL 11):
        // the program's statements run for a second or two at most, where
        // compiling costs more than it saves (the document journal over
        // 80,000 documents: ≈ 50 ms of ≈ 350).
        execScript(QStringLiteral("SET DateStyle = ISO; SET extra_float_digits = 3; SET client_min_messages = warning")
                   + (PQserverVersion(m_conn) >= 110000 ? QStringLiteral("; SET jit = off") : QString()));
        if (readOnly())
            execScript(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }

    void close() override
    {
        PQclear(std::exchange(m_aheadResult, nullptr));
        m_hasAhead = false;
        if (m_conn) PQfinish(m_conn);
        m_conn = nullptr;
        m_prepared.clear();
        m_pending.clear();
    }

    bool isOpen() const override { return m_conn != nullptr; }

    // The server stops a statement past the limit (SQLSTATE 57014). Set
    // outside a transaction, so that a rollback does not undo it.
    void setTimeLimit(int milliseconds) override
    {
        execScript(QStringLiteral("SET statement_timeout = %1").arg(milliseconds));
    }

    // The prepared statement of the SQL text (prepared on first use).
    struct Prep
    {
        QByteArray name;
        QByteArray text;   // as sent, with numbered placeholders
        int params = 0;
        int binary = -1;   // results can come in binary (1) or not (0); -1: not asked yet
    };
    // describe: whether its results can come in binary is asked together
    // with the preparing, in the same round trip (unless progress is shown:
    // then each goes on its own, so that it can be cancelled).
    Prep& prepared(const QString& sql, bool describe = false)
    {
        auto it = m_prepared.find(sql);
        if (it != m_prepared.end()) {
            if (describe && it->binary < 0) it->binary = binaryResults(it->name) ? 1 : 0;
            return *it;
        }
        int n = 0;
        const QByteArray text = numberPlaceholders(sql, &n).toUtf8();
        Prep pr;
        pr.name = "khs" + QByteArray::number(++m_counter);
        pr.text = text;
        pr.params = n;
        if (describe && !Progress::active()) {
            pr.binary = prepareAndDescribe(pr.name, text, n) ? 1 : 0;
            return *m_prepared.insert(sql, pr);
        }
        PGresult* res = wait(PQsendPrepare(m_conn, pr.name.constData(), text.constData(), n, nullptr));
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            throwResult(m_conn, res);
        PQclear(res);
        Prep& stored = *m_prepared.insert(sql, pr);
        if (describe) stored.binary = binaryResults(stored.name) ? 1 : 0;
        return stored;
    }

    // Whether every result column of a described statement has a binary
    // form the cursor reads.
    static bool binaryColumns(const PGresult* described)
    {
        bool ok = PQnfields(described) > 0;
        for (int i = 0; ok && i < PQnfields(described); ++i) ok = pgbinary::decodable(PQftype(described, i));
        return ok;
    }

    // binaryColumns of a prepared statement; asked once per statement.
    bool binaryResults(const QByteArray& name)
    {
        PGresult* res = wait(PQsendDescribePrepared(m_conn, name.constData()));
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            throwResult(m_conn, res);
        const bool ok = binaryColumns(res);
        PQclear(res);
        return ok;
    }

    // Prepares a statement and describes it in one pipeline; binaryColumns
    // of it. An error of the preparing is thrown (the description then
    // only reports the pipeline aborted).
    bool prepareAndDescribe(const QByteArray& name, const QByteArray& text, int params)
    {
        if (!PQenterPipelineMode(m_conn))
            throwResult(m_conn, nullptr);
        const bool sent = PQsendPrepare(m_conn, name.constData(), text.constData(), params, nullptr)
            && PQsendDescribePrepared(m_conn, name.constData()) && PQpipelineSync(m_conn);
        bool syncSeen = false;
        PGresult* prep = sent ? pipelineResult(syncSeen) : nullptr;
        PGresult* desc = sent && !syncSeen ? pipelineResult(syncSeen) : nullptr;
        if (sent) dropToSync(syncSeen);   // whatever is left up to the sync
        PQexitPipelineMode(m_conn);
        if (!prep || PQresultStatus(prep) != PGRES_COMMAND_OK) {
            PQclear(desc);
            throwResult(m_conn, prep);
        }
        PQclear(prep);
        if (!desc || PQresultStatus(desc) != PGRES_COMMAND_OK)
            throwResult(m_conn, desc);   // not kept: the next use prepares it anew
        const bool ok = binaryColumns(desc);
        PQclear(desc);
        return ok;
    }

    void sendAhead(const QString& sql, const QVariantList& params) override
    {
        takeAhead();   // an earlier one nothing followed: answered and dropped
        m_aheadSql = sql;
        m_aheadParams = params;
        m_hasAhead = true;
    }

    std::unique_ptr<Cursor> takeAhead() override
    {
        if (m_aheadResult) return std::make_unique<PgCursor>(std::exchange(m_aheadResult, nullptr));
        if (!m_hasAhead) return nullptr;
        m_hasAhead = false;
        return std::make_unique<PgCursor>(run(m_aheadSql, m_aheadParams));
    }

    // The parameters as libpq takes them; texts keeps the memory.
    static std::vector<const char*> paramPointers(const QVariantList& params, std::vector<QByteArray>& texts)
    {
        texts.assign(size_t(params.size()), QByteArray());
        std::vector<const char*> ptrs(size_t(params.size()), nullptr);
        for (int i = 0; i < params.size(); ++i) {
            if (params[i].isNull()) continue;
            texts[size_t(i)] = paramText(params[i]);
            ptrs[size_t(i)] = texts[size_t(i)].constData();
        }
        return ptrs;
    }

    // Planning::PerRun: the prepared statement only tells the parameters and
    // the result's form; each run sends the text as the unnamed statement,
    // which the server plans for the values bound (one round trip as well).
    PGresult* run(const QString& sql, const QVariantList& params, bool binary = false, Planning planning = Planning::Reused)
    {
        const bool perRun = planning == Planning::PerRun;
        // A statement sent ahead goes in the same pipeline as this one, behind
        // the control statements still waiting (a transaction's BEGIN, a
        // savepoint) when both statements are prepared already; else, or while
        // progress is shown, on its own.
        QByteArray aheadName;
        std::vector<QByteArray> aheadTexts;
        std::vector<const char*> aheadPtrs;
        if (m_hasAhead) {
            m_hasAhead = false;
            const auto preparedAlready = [&](const QString& s, bool asBinary) {
                auto it = m_prepared.constFind(s);
                return it != m_prepared.cend() && !(asBinary && it->binary < 0);
            };
            if ((!m_pending.isEmpty() && !(preparedAlready(m_aheadSql, false) && preparedAlready(sql, binary)))
                || Progress::active() || perRun) {
                PQclear(std::exchange(m_aheadResult, run(m_aheadSql, m_aheadParams)));
            } else {
                const Prep& a = prepared(m_aheadSql);
                if (m_aheadParams.size() != a.params)
                    throw DbError(ErrorCode::InvalidSql, QStringLiteral("%1 Parameter erwartet, %2 übergeben").arg(a.params).arg(m_aheadParams.size()));
                aheadName = a.name;
                aheadPtrs = paramPointers(m_aheadParams, aheadTexts);
            }
        }
        for (int attempt = 0;; ++attempt) {
            if (!m_pending.isEmpty()) {
                // a statement that is still to be prepared or described goes
                // the plain way: its errors then fall inside the transaction
                auto it = m_prepared.constFind(sql);
                if (it == m_prepared.cend() || (binary && it->binary < 0) || Progress::active() || perRun) sendPending();
            }
            Prep& pr = prepared(sql, binary);
            const int format = binary ? pr.binary : 0;
            const int n = pr.params;
            const QByteArray name = pr.name;
            if (params.size() != n)
                throw DbError(ErrorCode::InvalidSql, QStringLiteral("%1 Parameter erwartet, %2 übergeben").arg(n).arg(params.size()));
            std::vector<QByteArray> texts(static_cast<size_t>(n));
            std::vector<const char*> ptrs(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                const QVariant& v = params[i];
                if (v.isNull()) { ptrs[size_t(i)] = nullptr; continue; }
                texts[size_t(i)] = paramText(v);
                ptrs[size_t(i)] = texts[size_t(i)].constData();
            }
            PGresult* res = nullptr;
            if (!aheadName.isEmpty() && !m_pending.isEmpty()) {
                res = withPending(name, n, ptrs.data(), format, &aheadName, &aheadPtrs);
                aheadName.clear();
            } else if (!aheadName.isEmpty()) {
                res = withAhead(aheadName, aheadPtrs, name, n, ptrs.data(), format);
                aheadName.clear();
            } else if (!m_pending.isEmpty()) {
                res = withPending(name, n, ptrs.data(), format);
            } else if (perRun) {
                res = wait(PQsendQueryParams(m_conn, pr.text.constData(), n, nullptr, ptrs.data(), nullptr, nullptr, format));
            } else {
                res = wait(PQsendQueryPrepared(m_conn, name.constData(), n, ptrs.data(), nullptr, nullptr, format));
            }
            const ExecStatusType st = PQresultStatus(res);
            // The unnamed statement is not refused when a table changed its
            // columns since the description: binary rows of a type the cursor
            // cannot read are described and asked for anew once.
            if (perRun && format == 1 && st == PGRES_TUPLES_OK && !binaryColumns(res) && attempt == 0) {
                PQclear(res);
                dropPrepared(sql);
                continue;
            }
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                return res;
            // A table changed under a prepared statement: prepare again once.
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            if (attempt == 0 && state && qstrcmp(state, "0A000") == 0 && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                PQclear(res);
                dropPrepared(sql);
                continue;
            }
            throwResult(m_conn, res);
        }
    }

    // A transaction's BEGIN, a savepoint and the release of one wait for the
    // next statement and travel with it in one pipeline, in the order they
    // were asked for: a line post with its nested posts saves a round trip
    // on each. What nothing followed is never sent: a transaction that sends
    // nothing sends no BEGIN and no COMMIT, a savepoint released or rolled
    // back before anything ran in it costs nothing, and a commit releases
    // every savepoint anyway.
    bool beginPending() const { return !m_pending.isEmpty() && m_pending.first() == QLatin1String("BEGIN"); }

    void sendPending()
    {
        if (m_pending.isEmpty()) return;
        const QString sql = m_pending.join(QStringLiteral("; "));
        m_pending.clear();
        PGresult* res = wait(PQsendQuery(m_conn, sql.toUtf8().constData()));
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            throwResult(m_conn, res);
        PQclear(res);
    }

    // Whether the control statement is kept for the next statement (true) or
    // was settled without sending anything; false: it goes now, with what it
    // has left in script.
    bool deferControl(QString& script)
    {
        static const QString savepoint = QStringLiteral("SAVEPOINT ");
        static const QString release = QStringLiteral("RELEASE SAVEPOINT ");
        static const QString rollbackTo = QStringLiteral("ROLLBACK TO SAVEPOINT ");
        if (script == QLatin1String("BEGIN")) {
            m_pending.clear();
            m_pending << script;
            return true;
        }
        if (script.contains(QLatin1Char(';')) && !script.startsWith(rollbackTo) && !script.startsWith(QLatin1String("COMMIT; ")))
            return false;
        // a setting of the transaction only: it ends with it like a savepoint
        if (script.startsWith(savepoint) || (script.startsWith(QLatin1String("SET LOCAL ")) && beginPending())) {
            m_pending << script;
            return true;
        }
        if (script.startsWith(release)) {
            const QString asked = savepoint + script.mid(release.size());
            if (!m_pending.isEmpty() && m_pending.last() == asked)
                m_pending.removeLast();   // nothing ran inside it
            else
                m_pending << script;
            return true;
        }
        if (script.startsWith(rollbackTo)) {
            // "ROLLBACK TO SAVEPOINT x; RELEASE SAVEPOINT x"
            const QString name = script.mid(rollbackTo.size()).section(QLatin1Char(';'), 0, 0).trimmed();
            const qsizetype at = m_pending.lastIndexOf(savepoint + name);
            if (at >= 0) {
                // never sent, and nothing after it either: nothing to undo
                m_pending.erase(m_pending.begin() + at, m_pending.end());
                return true;
            }
            // what is still waiting lies inside the savepoint the rollback ends
            m_pending.clear();
            return false;
        }
        if (script == QLatin1String("COMMIT") || script == QLatin1String("ROLLBACK") || script.startsWith(QLatin1String("COMMIT; "))) {
            const bool nothingSent = beginPending();
            m_pending.clear();
            if (!nothingSent) return false;
            // nothing was sent in the transaction: nothing to end
            if (script.startsWith(QLatin1String("COMMIT; "))) {
                script = script.mid(8);
                return false;
            }
            return true;
        }
        return false;
    }

    // Results of one command of a pipeline up to its end; the first error
    // wins. Stops at the pipeline's sync (syncSeen).
    PGresult* pipelineResult(bool& syncSeen)
    {
        PGresult* keep = nullptr;
        while (!syncSeen) {
            PGresult* r = PQgetResult(m_conn);
            if (!r) break;
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                syncSeen = true;
                break;
            }
            if (keep && (PQresultStatus(keep) == PGRES_FATAL_ERROR || PQresultStatus(keep) == PGRES_PIPELINE_ABORTED)) {
                PQclear(r);
                continue;
            }
            PQclear(keep);
            keep = r;
        }
        return keep;
    }

    // Drops the results still waiting up to the next sync.
    void dropToSync(bool& syncSeen)
    {
        while (!syncSeen) {
            PGresult* r = pipelineResult(syncSeen);
            if (!r && !syncSeen) break;
            PQclear(r);
        }
    }

    // The statement sent ahead and this one, each in a pipeline part of its
    // own (an error of one does not cancel the other); the first one's result
    // is kept for takeAhead, its error thrown.
    PGresult* withAhead(const QByteArray& aheadName, const std::vector<const char*>& aheadParams, const QByteArray& name,
                        int n, const char* const* params, int format)
    {
        if (!PQenterPipelineMode(m_conn))
            throwResult(m_conn, nullptr);
        const bool sent = PQsendQueryPrepared(m_conn, aheadName.constData(), int(aheadParams.size()), aheadParams.data(),
                                              nullptr, nullptr, 0)
            && PQpipelineSync(m_conn) && PQsendQueryPrepared(m_conn, name.constData(), n, params, nullptr, nullptr, format)
            && PQpipelineSync(m_conn);
        bool firstSync = false, secondSync = false;
        PGresult* ahead = sent ? pipelineResult(firstSync) : nullptr;
        if (sent) dropToSync(firstSync);
        PGresult* res = sent && firstSync ? pipelineResult(secondSync) : nullptr;
        if (sent && firstSync) dropToSync(secondSync);
        PQexitPipelineMode(m_conn);
        if (!ahead || PQresultStatus(ahead) != PGRES_TUPLES_OK) {
            PQclear(res);
            throwResult(m_conn, ahead);
        }
        PQclear(std::exchange(m_aheadResult, ahead));
        if (!res)
            throwResult(m_conn, nullptr);
        return res;
    }

    // The waiting control statements, the statement sent ahead if any and
    // this statement in one pipeline; the first error among them is thrown
    // (inside the transaction the controls open, an error aborts what
    // follows anyway). The ahead statement's result is kept for takeAhead.
    PGresult* withPending(const QByteArray& name, int n, const char* const* params, int format,
                          const QByteArray* aheadName = nullptr, const std::vector<const char*>* aheadParams = nullptr)
    {
        std::vector<QByteArray> control;
        for (const QString& c : std::exchange(m_pending, {}))
            control.push_back(c.toUtf8());
        if (!PQenterPipelineMode(m_conn))
            throwResult(m_conn, nullptr);
        bool sent = true;
        for (const QByteArray& c : control)
            sent = sent && PQsendQueryParams(m_conn, c.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        if (aheadName)
            sent = sent && PQsendQueryPrepared(m_conn, aheadName->constData(), int(aheadParams->size()), aheadParams->data(),
                                               nullptr, nullptr, 0);
        sent = sent && PQsendQueryPrepared(m_conn, name.constData(), n, params, nullptr, nullptr, format) && PQpipelineSync(m_conn);
        bool syncSeen = false;
        PGresult* failed = nullptr;
        for (size_t i = 0; sent && i < control.size(); ++i) {
            PGresult* r = pipelineResult(syncSeen);
            if (!failed && (!r || PQresultStatus(r) != PGRES_COMMAND_OK))
                failed = r ? r : PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
            else
                PQclear(r);
        }
        PGresult* ahead = nullptr;
        if (sent && aheadName) {
            PGresult* r = pipelineResult(syncSeen);
            if (!failed && (!r || PQresultStatus(r) != PGRES_TUPLES_OK))
                failed = r ? r : PQmakeEmptyPGresult(m_conn, PGRES_FATAL_ERROR);
            else if (!failed)
                ahead = r;
            else
                PQclear(r);
        }
        PGresult* res = sent ? pipelineResult(syncSeen) : nullptr;
        if (sent) dropToSync(syncSeen);   // whatever is left up to the sync
        PQexitPipelineMode(m_conn);
        if (!sent || failed) {
            PQclear(res);
            PQclear(ahead);
            throwResult(m_conn, failed);
        }
        if (aheadName)
            PQclear(std::exchange(m_aheadResult, ahead));
        if (!res)
            throwResult(m_conn, nullptr);
        return res;
    }

    void dropPrepared(const QString& sql)
    {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) return;
        PQclear(PQexec(m_conn, ("DEALLOCATE " + it->name).constData()));
        m_prepared.erase(it);
    }

    // Waits for the result of a sent command; with progress callbacks set,
    // polls the socket, reports and cancels on request.
    PGresult* wait(int sent)
    {
        if (!sent)
            throwResult(m_conn, nullptr);
        if (Progress::active()) {
            bool cancelled = false;
            const int fd = PQsocket(m_conn);
            while (PQisBusy(m_conn)) {
                pollfd pfd{fd, POLLIN, 0};
                ::poll(&pfd, 1, 50);
                if (!PQconsumeInput(m_conn)) break;
                if (!PQisBusy(m_conn)) break;
                Progress::report(-1);
                if (!cancelled && Progress::shouldAbort()) {
                    cancelled = true;
                    if (PGcancel* c = PQgetCancel(m_conn)) {
                        char err[256];
                        PQcancel(c, err, sizeof err);
                        PQfreeCancel(c);
                    }
                }
            }
        }
        PGresult* last = nullptr;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (last) {
                // keep the first error, otherwise the last result
                if (PQresultStatus(last) == PGRES_FATAL_ERROR) { PQclear(r); continue; }
                PQclear(last);
            }
            last = r;
        }
        if (!last)
            throwResult(m_conn, nullptr);
        return last;
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) override
    {
        return std::make_unique<PgCursor>(run(sql, params));
    }

    std::unique_ptr<Cursor> queryRows(const QString& sql, const QVariantList& params, Planning planning) override
    {
        return std::make_unique<PgCursor>(run(sql, params, true, planning));
    }

    qint64 exec(const QString& sql, const QVariantList& params) override
    {
        if (params.isEmpty() && !sql.contains(QLatin1Char('?'))) {
            const QString kw = leadingKeyword(sql);
            if (kw == QLatin1String("BEGIN") || kw == QLatin1String("COMMIT") || kw == QLatin1String("ROLLBACK")
                || kw == QLatin1String("SAVEPOINT") || kw == QLatin1String("RELEASE") || kw == QLatin1String("SET")) {
                execScript(sql);
                return 0;
            }
        }
        PGresult* res = run(sql, params);
        const char* n = PQcmdTuples(res);
        const qint64 rows = (n && *n) ? QByteArray(n).toLongLong() : 0;
        PQclear(res);
        return rows;
    }

    void execScript(const QString& script) override
    {
        QString sql = script;
        if (deferControl(sql))
            return;
        if (!m_pending.isEmpty()) {
            sql = m_pending.join(QStringLiteral("; ")) + QStringLiteral("; ") + sql;
            m_pending.clear();
        }
        PGresult* res = wait(PQsendQuery(m_conn, sql.toUtf8().constData()));
        const ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
            throwResult(m_conn, res);
        PQclear(res);
    }

    void setTriggersEnabled(bool on) override
    {
        execScript(on ? QStringLiteral("SET session_replication_role = origin")
                      : QStringLiteral("SET session_replication_role = replica"));
    }

    void resetStatements() override
    {
        if (m_prepared.isEmpty()) return;
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) return;
        PQclear(PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
    }

    qint64 processId() override { return PQbackendPID(m_conn); }

    // In the form the server is set to keep passwords in (password_encryption).
    QString passwordVerifier(const QString& login, const QByteArray& password) override
    {
        char* v = PQencryptPasswordConn(m_conn, password.constData(), login.toUtf8().constData(), nullptr);
        if (!v) {
            const QString text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            throw DbError(ErrorCode::ServerAccess, text, text);
        }
        const QString verifier = QString::fromLatin1(v);
        PQfreemem(v);
        return verifier;
    }

private:
    PGconn* m_conn = nullptr;
    QHash<QString, Prep> m_prepared;
    int m_counter = 0;
    // BEGIN, SAVEPOINT and RELEASE SAVEPOINT asked for, not yet sent (see sendPending)
    QStringList m_pending;
    // the statement sent ahead, until the next one goes; then its result
    bool m_hasAhead = false;
    QString m_aheadSql;
    QVariantList m_aheadParams;
    PGresult* m_aheadResult = nullptr;
};

} // namespace

std::unique_ptr<Backend> makePostgresBackend() { return std::make_unique<PgBackend>(); }

} // namespace kh::db::detail
