/*
 * Runs stored procedures that are C++ functions looked up by name. runProcedure finds the function
 * in the global registry, gives it a context holding the connection, inputs, outputs and result
 * rows, and chooses the transaction from the entry's atomicity. A procedure can start another one
 * through its context, which takes the same path on the same connection. StoredProc puts a dataset
 * on top: parameters go in as inputs, outputs come back into the parameters, and opening it runs
 * the procedure once and then hands out the rows from memory.
 */
#include "core/db/StoredProc.h"

#include "core/db/Backend.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"

#include <algorithm>

namespace kh::db {

// --- context -------------------------------------------------------------------

ProcedureContext::ProcedureContext(Connection& conn, const QVariantMap& inputs) : m_conn(conn)
{
    // Inputs mostly come named in upper case: their map is then shared as it is.
    if (std::all_of(inputs.keyBegin(), inputs.keyEnd(), [](const QString& k) { return k.isUpper(); })) {
        m_in = inputs;
        return;
    }
    // Names differing only in case fall together and the last in key order wins: of "ID" and "id",
    // the value of "id" stays.
    for (auto it = inputs.begin(); it != inputs.end(); ++it) m_in.insert(it.key().toUpper(), it.value());
}

const Dialect& ProcedureContext::dialect() const { return m_conn.dialect(); }
QVariant ProcedureContext::in(const QString& name) const { return m_in.value(name.toUpper()); }
bool ProcedureContext::hasIn(const QString& name) const { return m_in.contains(name.toUpper()); }
QString ProcedureContext::inString(const QString& name) const { return displayString(in(name)); }
// A missing input and one given as null both yield 0; a procedure that must tell them apart asks
// hasIn(). The other typed readers follow the same pattern with their own empty value.
qint64 ProcedureContext::inInteger(const QString& name) const
{
    const QVariant v = in(name);
    return v.isNull() ? 0 : convertToFieldType(v, FieldType::Integer).toLongLong();
}
double ProcedureContext::inFloat(const QString& name) const
{
    const QVariant v = in(name);
    return v.isNull() ? 0.0 : convertToFieldType(v, FieldType::Float).toDouble();
}
kh::Currency ProcedureContext::inCurrency(const QString& name) const
{
    const QVariant v = in(name);
    return v.isNull() ? kh::Currency() : convertToFieldType(v, FieldType::Currency).value<kh::Currency>();
}
QDate ProcedureContext::inDate(const QString& name) const
{
    const QVariant v = in(name);
    return v.isNull() ? QDate() : convertToFieldType(v, FieldType::Date).toDate();
}
bool ProcedureContext::inBoolean(const QString& name) const
{
    const QVariant v = in(name);
    return v.isNull() ? false : convertToFieldType(v, FieldType::Boolean).toBool();
}

// Unlike inputs, output names keep their spelling, so a procedure reading the result of call()
// must look them up exactly as they were set here.
void ProcedureContext::setOut(const QString& name, const QVariant& value) { m_out.insert(name, value); }

void ProcedureContext::setResultColumns(const QStringList& names, const std::vector<FieldType>& types)
{
    m_resultColumns = names;
    m_resultTypes = types;
    // Keeps one type per column, which openSource() relies on when it indexes both lists together:
    // three names with one type give two Unknown, and surplus types are cut off.
    m_resultTypes.resize(size_t(names.size()), FieldType::Unknown);
}

void ProcedureContext::addResultRow(const QVariantList& row) { m_rows.push_back(row); }

QVariantMap ProcedureContext::call(const QString& procedure, const QVariantMap& inputs)
{
    // Only the outputs are handed back; result rows of the called procedure are dropped with its
    // context.
    return runProcedure(m_conn, procedure, inputs).outputs();
}

// --- registry ------------------------------------------------------------------

namespace {

// Management procedures the programs call by name: trigger switches and the
// server's usage and connected users.
void registerBuiltins(ProcedureRegistry& r)
{
    // The inputs are named so that positional calls can be matched, but the function reads none of
    // them: the switch is set on the connection, not per object.
    r.add(QStringLiteral("sp_DisableTriggers"), [](ProcedureContext& c) { c.connection().setTriggersEnabled(false); },
          {QStringLiteral("ObjectName"), QStringLiteral("ParentName"), QStringLiteral("NoWait"), QStringLiteral("Options")});
    r.add(QStringLiteral("sp_EnableTriggers"), [](ProcedureContext& c) { c.connection().setTriggersEnabled(true); },
          {QStringLiteral("ObjectName"), QStringLiteral("ParentName"), QStringLiteral("NoWait"), QStringLiteral("Options")});
    r.add(QStringLiteral("sp_mgGetConnectedUsers"), [](ProcedureContext& c) {
        c.setResultColumns({QStringLiteral("UserName"), QStringLiteral("Address"), QStringLiteral("OSUserLoginName"),
                            QStringLiteral("ApplicationID")},
                           {FieldType::String, FieldType::String, FieldType::String, FieldType::String});
        for (const ConnectedUser& u : c.connection().connectedUsers())
            c.addResultRow({u.userName, u.address, u.osUserName, u.applicationId});
    });
    r.add(QStringLiteral("sp_mgGetUsageInfo"), [](ProcedureContext& c) {
        const auto users = c.connection().connectedUsers();
        QSet<QString> names;
        // Folding the case counts a user once: entries for "Lager", "LAGER" and "Kasse" give 2
        // users and 3 connections.
        for (const ConnectedUser& u : users) names.insert(u.userName.toUpper());
        c.setResultColumns({QStringLiteral("Item"), QStringLiteral("InUse")}, {FieldType::String, FieldType::Integer});
        c.addResultRow({QStringLiteral("Users"), qint64(names.size())});
        c.addResultRow({QStringLiteral("Connections"), qint64(users.size())});
    });
}

} // namespace

ProcedureRegistry& ProcedureRegistry::global()
{
    // Built on first use and never deleted, so it can still be used while other static objects are
    // destroyed. The built-ins go in through the local pointer, as calling global() in here would
    // re-enter the initialisation.
    static ProcedureRegistry* r = [] {
        auto* reg = new ProcedureRegistry;
        registerBuiltins(*reg);
        return reg;
    }();
    return *r;
}

void ProcedureRegistry::add(const QString& name, ProcedureFn fn, const QStringList& inputNames, Atomicity atomicity)
{
    // A second registration under the same name, in whatever case, replaces the first, built-ins
    // included.
    m_entries[name.toUpper()] = Entry{name, std::move(fn), inputNames, atomicity};
}

void ProcedureRegistry::remove(const QString& name) { m_entries.erase(name.toUpper()); }
bool ProcedureRegistry::contains(const QString& name) const { return m_entries.count(name.toUpper()) > 0; }

QStringList ProcedureRegistry::names() const
{
    QStringList out;
    for (const auto& [k, e] : m_entries) out << e.name;
    return out;
}

// The pointer leads into the map entry: it survives the adding of other procedures, but not the
// removal of this one.
const ProcedureFn* ProcedureRegistry::find(const QString& name) const
{
    auto it = m_entries.find(name.toUpper());
    return it == m_entries.end() ? nullptr : &it->second.fn;
}

QStringList ProcedureRegistry::inputNames(const QString& name) const
{
    auto it = m_entries.find(name.toUpper());
    return it == m_entries.end() ? QStringList() : it->second.inputs;
}

ProcedureRegistry::Atomicity ProcedureRegistry::atomicity(const QString& name) const
{
    auto it = m_entries.find(name.toUpper());
    // An unknown name gets the strictest handling, the same as the default of add().
    return it == m_entries.end() ? Atomicity::Wrapped : it->second.atomicity;
}

ProcedureContext runProcedure(Connection& conn, const QString& name, const QVariantMap& inputs)
{
    const ProcedureRegistry& registry = ProcedureRegistry::global();
    const ProcedureFn* fn = registry.find(name);
    if (!fn)
        throw DbError(ErrorCode::ProcedureNotFound, QStringLiteral("Prozedur %1 nicht gefunden").arg(name));
    ProcedureContext ctx(conn, inputs);
    const ProcedureRegistry::Atomicity atomicity = registry.atomicity(name);
    // A reading procedure gets its own transaction only on SQLite with none open; in the other
    // cases it runs directly, as an OwnTransaction one does.
    if (atomicity == ProcedureRegistry::Atomicity::OwnTransaction
        || (atomicity == ProcedureRegistry::Atomicity::Reads
            && (conn.inTransaction() || conn.engine() == Engine::PostgreSQL))) {
        (*fn)(ctx);
        return ctx;
    }
    // The flag is false for Reads, so that only Wrapped calls ask for a writing transaction.
    Transaction tx(conn, atomicity != ProcedureRegistry::Atomicity::Reads);
    (*fn)(ctx);
    // If the procedure throws, this is skipped: tx goes out of scope uncommitted and the caller
    // gets no outputs.
    tx.commit();
    return ctx;
}

// --- component -------------------------------------------------------------------

StoredProc::StoredProc(Connection& conn, const QString& procName) : DataSet(&conn), m_proc(procName) {}

StoredProc::~StoredProc()
{
    // Closing here, while this class still exists, lets the virtual closeSource() reach it; an
    // exception must not leave a destructor.
    try { Close(); } catch (...) {}
}

void StoredProc::takeOutputs(const ProcedureContext& ctx)
{
    // An output with the name of an input overwrites that parameter's value; parameters without an
    // output keep theirs.
    for (auto it = ctx.outputs().begin(); it != ctx.outputs().end(); ++it) m_params.byName(it.key()).setValue(it.value());
}

// Opening the dataset afterwards does not show the rows of this run: openSource() runs the
// procedure again, with any writes it makes.
void StoredProc::ExecProc()
{
    if (Active()) Close();
    ProcedureContext ctx = runProcedure(*m_conn, m_proc, m_params.toMap());
    takeOutputs(ctx);
    m_rows = std::move(ctx.resultRows());
}

void StoredProc::openSource(std::vector<SourceColumn>& columns)
{
    ProcedureContext ctx = runProcedure(*m_conn, m_proc, m_params.toMap());
    takeOutputs(ctx);
    for (int i = 0; i < ctx.resultColumns().size(); ++i) {
        SourceColumn c;
        c.name = ctx.resultColumns()[i];
        c.type = ctx.resultTypes()[size_t(i)];
        columns.push_back(c);
    }
    m_rows = std::move(ctx.resultRows());
    m_pos = 0;
}

bool StoredProc::fetchSourceRow(QVariant* values, RowKey& key)
{
    if (m_pos >= m_rows.size()) return false;
    const QVariantList& r = m_rows[m_pos];
    // value(i) gives a null for a cell the row does not have, so a procedure may add rows shorter
    // than its column list.
    for (int i = 0; i < dataFieldCount(); ++i) values[i] = r.value(i);
    // The row's identity is its position counted from 1; the same step moves on to the next row.
    key.id = qint64(++m_pos);
    return true;
}

void StoredProc::closeSource()
{
    m_rows.clear();
    m_pos = 0;
}

} // namespace kh::db
