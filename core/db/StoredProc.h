#pragma once
// Stored procedures by name. The business procedures are written in C++ and
// registered once; a call runs in one transaction on either engine (SQLite:
// BEGIN IMMEDIATE, so concurrent callers queue; PostgreSQL: the procedure takes
// row locks with Dialect::forUpdate()), unless it is registered as atomic by
// itself. A procedure may call procedures; they join the transaction.

#include "core/db/DataSet.h"
#include "core/db/Param.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>

namespace kh::db {

class Dialect;

class ProcedureContext
{
public:
    ProcedureContext(Connection& conn, const QVariantMap& inputs);

    Connection& connection() const { return m_conn; }
    const Dialect& dialect() const;

    // Inputs by name, case-insensitive; null when not given.
    QVariant in(const QString& name) const;
    bool hasIn(const QString& name) const;
    QString inString(const QString& name) const;
    qint64 inInteger(const QString& name) const;
    double inFloat(const QString& name) const;
    kh::Currency inCurrency(const QString& name) const;
    QDate inDate(const QString& name) const;
    bool inBoolean(const QString& name) const;

    void setOut(const QString& name, const QVariant& value);
    const QVariantMap& outputs() const { return m_out; }

    // A result set, for procedures that answer with rows.
    void setResultColumns(const QStringList& names, const std::vector<FieldType>& types = {});
    void addResultRow(const QVariantList& row);
    const QStringList& resultColumns() const { return m_resultColumns; }
    const std::vector<FieldType>& resultTypes() const { return m_resultTypes; }
    std::vector<QVariantList>& resultRows() { return m_rows; }

    // Calls another procedure inside the same transaction; returns its outputs.
    QVariantMap call(const QString& procedure, const QVariantMap& inputs = {});

private:
    Connection& m_conn;
    QVariantMap m_in;       // upper-case keys
    QVariantMap m_out;
    QStringList m_resultColumns;
    std::vector<FieldType> m_resultTypes;
    std::vector<QVariantList> m_rows;
};

using ProcedureFn = std::function<void(ProcedureContext&)>;

class ProcedureRegistry
{
public:
    // The registry of the program; procedures register at start-up.
    static ProcedureRegistry& global();

    // How a call is made atomic: the layer wraps it in a transaction, or the
    // procedure is atomic by itself (one statement on the server, or a
    // transaction it opens itself) and a wrapper would only cost round trips.
    // Reads: the procedure only reads; it runs in a read transaction where
    // that gives its statements one snapshot (SQLite, without the write lock),
    // in none where each statement reads its own snapshot anyway (PostgreSQL
    // at read committed), and inside a transaction already open as it is.
    enum class Atomicity { Wrapped, OwnTransaction, Reads };

    // inputNames: order of the inputs for positional calls ("EXECUTE PROCEDURE X(1,'A')").
    void add(const QString& name, ProcedureFn fn, const QStringList& inputNames = {},
             Atomicity atomicity = Atomicity::Wrapped);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    QStringList names() const;
    const ProcedureFn* find(const QString& name) const;
    QStringList inputNames(const QString& name) const;
    Atomicity atomicity(const QString& name) const;

private:
    struct Entry { QString name; ProcedureFn fn; QStringList inputs; Atomicity atomicity; };
    std::map<QString, Entry> m_entries;   // upper-case key
};

// Runs a registered procedure in one transaction; throws DbError
// ProcedureNotFound for an unknown name. Returns the context (outputs, rows).
ProcedureContext runProcedure(Connection& conn, const QString& name, const QVariantMap& inputs);

// The component: parameters by name, ExecProc, and the result rows as a dataset.
class StoredProc : public DataSet
{
public:
    explicit StoredProc(Connection& conn, const QString& procName = {});
    ~StoredProc() override;

    const QString& storedProcName() const { return m_proc; }
    void setStoredProcName(const QString& name) { m_proc = name; }

    Param& ParamByName(const QString& name) { return m_params.byName(name); }
    ParamList& Params() { return m_params; }

    // Runs the procedure; outputs land in the parameters of their names.
    void ExecProc();

protected:
    // Open() runs the procedure and shows its result rows.
    void openSource(std::vector<SourceColumn>& columns) override;
    bool fetchSourceRow(QVariant* values, RowKey& key) override;
    void closeSource() override;
    bool rowsNeverEdited() const override { return true; }

private:
    void takeOutputs(const ProcedureContext& ctx);
    QString m_proc;
    ParamList m_params;
    std::vector<QVariantList> m_rows;
    size_t m_pos = 0;
};

} // namespace kh::db
