// Cursor, edit buffer, states and events of every dataset.

#include "core/db/DataSet.h"

#include "core/db/Connection.h"
#include "core/db/Catalogue.h"
#include "core/db/Locks.h"

#include <QVarLengthArray>

#include <algorithm>
#include <exception>
#include <atomic>
#include <numeric>
#include <optional>
#include <utility>

namespace kh::db {

// Keeps a detail dataset on its master's current row.
class DataSetMasterLink : public DataSetListener
{
public:
    // The link holds a bare pointer to the detail. That works because the detail owns the link
    // (setMasterSource creates it in m_masterLink), so the link cannot outlive the dataset it
    // points to.
    explicit DataSetMasterLink(DataSet* detail) : m_detail(detail) {}
    void dataSetEvent(DataSet&, DataSetEvent ev, const Field*) override
    {
        if (m_detail->m_masterLinkHeld > 0) return;   // followed once at the release
        switch (ev) {
        // These four events read the details again without comparing link values. StateChanged and
        // FieldChanged fall through to the default, so typing into the master's edit buffer does
        // not reload anything; the details follow once the record is posted.
        case DataSetEvent::Opened:
        case DataSetEvent::Closed:
        case DataSetEvent::Scrolled:
        case DataSetEvent::DataChanged:
            if (m_detail->Active()) m_detail->masterChanged();
            break;
        case DataSetEvent::RecordChanged:
            // A post of the master record: its details are read again only
            // when a link value changed (posting a header with a thousand
            // lines must not read the lines again).
            if (m_detail->Active() && !m_detail->linkValuesUnchanged()) m_detail->masterChanged();
            break;
        default: break;
        }
    }
    // Only the pointer is cleared. The detail keeps the rows it has and is not read again; from
    // here on masterInactive() reports true and masterValues() yields nulls.
    void dataSetDestroyed(DataSet&) override { m_detail->m_master = nullptr; }

private:
    DataSet* m_detail;
};

DataSetListener::~DataSetListener()
{
    stopListening();
}

// Registration is kept on both sides: the dataset lists its listeners and the listener lists its
// sources. The entry is erased from each dataset directly, because removeListener would also erase
// from m_sources while this loop runs over it.
void DataSetListener::stopListening()
{
    for (DataSet* ds : m_sources)
        std::erase(ds->m_listeners, this);
    m_sources.clear();
}

namespace {
// Only the id goes into the key, not the version, so a row keeps the same lock key after an update
// has given it a new version.
QString keyString(const RowKey& k) { return k.id.toString(); }
} // namespace

DataSet::DataSet(Connection* conn) : m_conn(conn)
{
    if (m_conn) m_conn->attach(this);
}

DataSet::~DataSet()
{
    // Derived classes close their source; here only what needs no virtual call.
    if (!m_lockKey.isEmpty() && m_conn && m_conn->isOpen()) {
        // An exception leaving a destructor would end the program, so a failing unlock is dropped
        // here.
        try { releaseLock(); } catch (...) {}
    }
    // The master lets go of this detail with the link (a member), the
    // listeners are let go and told here.
    for (DataSetListener* l : std::exchange(m_listeners, {})) {
        // The listener forgets this dataset before it is told, so a later stopListening on it
        // cannot reach into a destroyed object.
        std::erase(l->m_sources, this);
        l->dataSetDestroyed(*this);
    }
    if (m_conn) m_conn->detach(this);
}

// Cancel and Close still run with m_conn set, and whatever they throw is dropped because the
// dataset must let go of the connection in any case. Afterwards m_conn is null, so the destructor
// does not detach a second time.
void DataSet::connectionGone()
{
    if (Active()) {
        try {
            if (isEditing()) Cancel();
            Close();
        } catch (...) {
        }
    }
    m_conn = nullptr;
    // This flag tells a lost connection from a dataset that was created without one. Both have a
    // null m_conn, but only the lost one is refused by Open.
    m_connectionGone = true;
}

void DataSet::fail(int code, const QString& message) const
{
    const QString who = m_name.isEmpty() ? QString() : m_name + QStringLiteral(": ");
    throw DbError(code, who + message);
}

void DataSet::checkActive() const
{
    if (m_state == DataSetState::Inactive)
        fail(ErrorCode::InvalidState, QStringLiteral("Datenmenge ist geschlossen"));
}

// --- open, close, refresh ---------------------------------------------------

void DataSet::createFields(const std::vector<SourceColumn>& cols)
{
    // The Field objects are reused when the columns have the same names in the same order, which
    // keeps pointers to them valid across Open and Refresh. A count of -1, left by adding or
    // removing a calculated field, can never equal cols.size() and so forces the rebuild below.
    bool same = int(cols.size()) == m_dataFieldCount && m_fields.size() == cols.size() + m_calcDefs.size();
    for (size_t i = 0; same && i < cols.size(); ++i)
        same = m_fields[i]->name().compare(cols[i].name, Qt::CaseInsensitive) == 0;
    if (same) {
        for (size_t i = 0; i < cols.size(); ++i) {
            // A type already known survives a read that reports Unknown for the column. In the
            // other cases the newly reported type is taken over.
            if (m_fields[i]->type() == FieldType::Unknown || cols[i].type != FieldType::Unknown)
                m_fields[i]->setType(cols[i].type);
            m_fields[i]->setAutoIncrement(cols[i].autoIncrement);
        }
        return;
    }
    // Built anew (the calculated fields changed, or the columns): what the
    // program set on a field of the same name and kind carries over.
    std::vector<std::unique_ptr<Field>> previous = std::move(m_fields);
    m_fields.clear();
    m_fieldIndex.clear();
    // The remembered names hold indexes into m_fields, which are about to be assigned afresh.
    forgetFound();
    m_dataFieldCount = int(cols.size());
    int idx = 0;
    auto add = [&](const QString& name, FieldType t, int size, int dec, FieldKind kind) {
        auto f = std::make_unique<Field>(this, idx, name, t, size, dec, kind);
        // With two columns of the same name the first keeps the entry, and the second is reachable
        // by index only. The field's key() is entered as well, because indexOfName tries the
        // upper-case spelling when the exact one is missing.
        if (!m_fieldIndex.contains(name)) m_fieldIndex.insert(name, idx);
        if (!m_fieldIndex.contains(f->key())) m_fieldIndex.insert(f->key(), idx);
        m_fields.push_back(std::move(f));
        ++idx;
    };
    for (const SourceColumn& c : cols) {
        add(c.name, c.type, c.size, c.decimals, FieldKind::Data);
        m_fields.back()->setAutoIncrement(c.autoIncrement);
        m_fields.back()->setReadOnly(c.readOnly);
    }
    // Calculated fields come after all data fields, and other methods rely on this: an index of
    // m_dataFieldCount or more means calculated, with its value in m_calc at the index minus
    // m_dataFieldCount. With 5 columns and 2 calculated fields, field 6 is m_calc[1].
    for (const CalcFieldDef& def : m_calcDefs) {
        add(def.name, def.type, def.size, 0, FieldKind::Calculated);
        m_fields.back()->setDisplayLabel(def.label);
        m_fields.back()->setDisplayFormat(def.displayFormat);
    }
    for (auto& f : m_fields) {
        auto old = std::find_if(previous.begin(), previous.end(), [&](const std::unique_ptr<Field>& p) {
            return p && p->kind() == f->kind() && p->key() == f->key();
        });
        if (old == previous.end()) continue;
        const Field& o = **old;
        // A label that differs from the field's name counts as set by the program. It also wins
        // over the label of the calculated field's definition, which was applied just above.
        if (o.displayLabel() != o.name()) f->setDisplayLabel(o.displayLabel());
        if (!o.displayFormat().isEmpty()) f->setDisplayFormat(o.displayFormat());
        if (!o.editFormat().isEmpty()) f->setEditFormat(o.editFormat());
        if (!o.editMask().isEmpty()) f->setEditMask(o.editMask());
        // The emptied pointer marks the old field as used, so that a second new field with the
        // same key and kind does not inherit the same settings. The search above therefore tests p
        // before it looks inside.
        old->reset();
    }
}

void DataSet::Open()
{
    if (Active()) return;
    if (m_connectionGone) fail(ErrorCode::ServerAccess, QStringLiteral("Keine Verbindung zur Datenbank"));
    if (BeforeOpen) BeforeOpen(*this);
    std::vector<SourceColumn> cols;
    // The stamp is taken before the rows are read. A write that falls between the two then makes
    // the stamp look outdated, and doEdit reads the row again; taken afterwards, the stamp would
    // hide that write.
    m_readStamp = m_conn && !rowsNeverEdited() ? m_conn->changeStamp() : std::nullopt;
    m_heldRow.reset();
    openSource(cols);
    rememberLinkValues();
    try {
        createFields(cols);
        m_defaults.clear();
        for (const SourceColumn& c : cols) m_defaults.push_back(c.defaultValue);
        m_cur = -1;
        syncCurrent();
        m_rows.reset(m_keyCells + m_dataFieldCount);
        rowsChanged();
        m_rowCount = 0;
        m_allFetched = false;
        m_calcRow = -1;
        m_calc.assign(m_calcDefs.size(), QVariant());
        // The state is already Browse for the first fetch, because fetchOne may run the filter
        // handler, which then sees an open dataset. One accepted row is fetched here; the others
        // come when navigation or a search needs them.
        m_state = DataSetState::Browse;
        if (fetchOne()) m_cur = 0;
        syncCurrent();
        m_bof = true;
        m_eof = m_rowCount == 0;
        fieldsCreated();
    } catch (...) {
        // Nobody has been told of an opening at this point, so the way back sends no Closed event
        // either.
        m_state = DataSetState::Inactive;
        syncCurrent();
        closeSource();
        throw;
    }
    notify(DataSetEvent::Opened);
    if (AfterOpen) AfterOpen(*this);
    if (AfterScroll) AfterScroll(*this);
}

void DataSet::Close()
{
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    m_heldRow.reset();
    // A pending edit is thrown away without BeforeCancel or AfterCancel. A caller who wants it
    // posted must do so before Close.
    if (isEditing()) {
        m_buf.clear();
        m_calcDue = false;
        m_modified = false;
        releaseLock();
    }
    if (!m_aheadRecords.isEmpty()) {
        // The list is emptied before the unlock is sent, so an error from the unlock does not
        // leave records noted here as still locked.
        const QList<QPair<QString, QString>> records = std::exchange(m_aheadRecords, {});
        m_readUnderLock.clear();
        if (m_conn && m_conn->isOpen()) m_conn->locks().unlockRecords(records);
    }
    closeSource();
    m_cur = -1;
    m_state = DataSetState::Inactive;
    syncCurrent();
    m_rows.reset(m_keyCells + std::max(m_dataFieldCount, 0));
    rowsChanged();
    m_rowCount = 0;
    // While the dataset is closed this makes fetchOne return false at once instead of asking a
    // closed source for rows.
    m_allFetched = true;
    m_eof = m_bof = true;
    notify(DataSetEvent::Closed);
    if (AfterClose) AfterClose(*this);
}

// Reads everything again and places the cursor. With keepPosition the old row is looked for by its
// identity; a row without identity, or a call without keepPosition, ends on the first row. If the
// source cannot be opened again, the dataset is left Inactive, the listeners get Closed and the
// error goes on to the caller.
void DataSet::reloadRows(bool keepPosition)
{
    const int oldCur = m_cur;
    // The identity must be taken before the rows are dropped further down, since it is read out of
    // them.
    const QVariantList oldIdentity = (m_cur >= 0 && m_cur < m_rowCount) ? rowIdentity(m_cur) : QVariantList();
    closeCursor();
    std::vector<SourceColumn> cols;
    try {
        m_readStamp = m_conn && !rowsNeverEdited() ? m_conn->changeStamp() : std::nullopt;
        m_heldRow.reset();
        openSource(cols);
        rememberLinkValues();
        createFields(cols);
    } catch (...) {
        closeSource();
        m_state = DataSetState::Inactive;
        m_cur = -1;
        syncCurrent();
        m_rows.reset(m_keyCells + std::max(m_dataFieldCount, 0));
        rowsChanged();
        m_rowCount = 0;
        notify(DataSetEvent::Closed);
        throw;
    }
    m_cur = -1;
    syncCurrent();
    m_rows.reset(m_keyCells + m_dataFieldCount);
    rowsChanged();
    m_rowCount = 0;
    m_allFetched = false;
    m_calcRow = -1;
    int target = 0;
    if (keepPosition && !oldIdentity.isEmpty()) {
        target = -1;
        // Rows are fetched only until the old one turns up. If it is gone, the whole result has
        // been read by then and the old row number is used as the nearest place.
        for (int r = 0; target < 0 && (r < m_rowCount || fetchOne()); ++r)
            if (rowIdentity(r) == oldIdentity) target = r;
        if (target < 0) target = oldCur;
    }
    while (target >= m_rowCount && fetchOne()) {}
    // Example: the cursor stood on row 7, that record was deleted elsewhere and 5 rows remain. The
    // target stays 7, and the clamp puts the cursor on row 4, the last one.
    if (m_rowCount > 0) m_cur = std::clamp(target, 0, m_rowCount - 1);
    syncCurrent();
    m_bof = m_cur <= 0;
    m_eof = m_rowCount == 0;
    notify(DataSetEvent::DataChanged);
}

void DataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    reloadRows(true);
}

void DataSet::masterChanged()
{
    if (isEditing()) {
        // The pending detail record is posted if possible. If that fails it is cancelled, because
        // the rows are replaced by those of the new master record right after and the edit buffer
        // would no longer belong to any of them.
        try { CheckBrowseMode(); } catch (...) { Cancel(); }
    }
    reloadRows(false);
    if (AfterScroll) AfterScroll(*this);
}

// --- fetching ----------------------------------------------------------------

bool DataSet::fetchOne()
{
    if (m_allFetched) return false;
    // The flag is up for the whole fetch, handlers included. drainCursor tests it, so it does not
    // start a second read of the source from inside this one.
    struct Guard { bool& f; Guard(bool& b) : f(b) { f = true; } ~Guard() { f = false; } } guard(m_fetching);
    for (;;) {
        bool got = false;
        try {
            // The row is appended first and filled in place. Each way out without an accepted row
            // must pop it again, or the store would hold one row more than m_rowCount.
            got = fetchSourceRowInto(m_rows, m_rows.appendRow());
        } catch (...) {
            m_rows.popRow();
            throw;
        }
        if (!got) {
            m_rows.popRow();
            m_allFetched = true;
            return false;
        }
        // The count goes up before the filter runs, because field reads refuse rows at or beyond
        // m_rowCount. With 3 accepted rows, the candidate is tested as row 3 of 4; when it is
        // rejected the count falls back to 3 and the next candidate takes row 3 again.
        ++m_rowCount;
        if (m_filtered && OnFilterRecord && !acceptRow(m_rowCount - 1)) {
            --m_rowCount;
            m_rows.popRow();
            continue;
        }
        return true;
    }
}

// Fills one stored row through fetchSourceRow. The cells lie in the order id, version, data
// fields, as far as m_keyCells provides for the first two: with m_keyCells of 2, field 3 sits in
// cell 5.
bool DataSet::fetchSourceRowInto(detail::RowStore& store, detail::Cell* row)
{
    // The buffer starts as nulls for every row, so a column the source leaves alone cannot show
    // the value of the row before.
    m_fetchBuf.assign(size_t(m_dataFieldCount), QVariant());
    RowKey key;
    if (!fetchSourceRow(m_fetchBuf.data(), key)) return false;
    store.set(row[0], key.id);
    if (m_keyCells > 1) store.set(row[1], key.version);
    for (size_t i = 0; i < m_fetchBuf.size(); ++i) store.set(row[size_t(m_keyCells) + i], m_fetchBuf[i]);
    return true;
}

std::vector<QVariant> DataSet::rowValues(int row) const
{
    std::vector<QVariant> out(static_cast<size_t>(m_dataFieldCount));
    const detail::Cell* c = m_rows.row(row) + m_keyCells;
    for (size_t i = 0; i < out.size(); ++i) out[i] = m_rows.value(c[i]);
    return out;
}

RowKey DataSet::rowKey(int row) const
{
    RowKey k;
    if (m_keyCells > 0) k.id = m_rows.value(row, 0);
    if (m_keyCells > 1) k.version = m_rows.value(row, 1);
    return k;
}

// An empty list means that the row cannot be recognised again. One null among the identity fields
// is enough for that, and reloadRows then does not search for the row.
QVariantList DataSet::rowIdentity(int row) const
{
    QVariantList out;
    if (m_keyCells > 0) {
        const QVariant id = m_rows.value(row, 0);
        if (!id.isNull()) out << id;
        return out;
    }
    for (int f : m_identityFields) {
        const QVariant v = m_rows.value(row, m_keyCells + f);
        if (v.isNull()) return {};
        out << v;
    }
    return out;
}

void DataSet::setRowKey(int row, const RowKey& key)
{
    if (m_keyCells > 0) m_rows.set(row, 0, key.id);
    if (m_keyCells > 1) m_rows.set(row, 1, key.version);
    rowsChanged();
}

// Must run after each change to stored rows. The counter is shared by all datasets and only grows,
// so a revision that rowLookup remembered never matches a later state of the rows. The lookups go
// too, as they map values to row numbers that may no longer hold.
void DataSet::rowsChanged()
{
    static std::atomic<quint64> revisions{0};
    m_rowsRevision = ++revisions;
    m_lookups.clear();
}

void DataSet::setRow(int row, const std::vector<QVariant>& values, const RowKey& key)
{
    setRowKey(row, key);
    for (int i = 0; i < m_dataFieldCount; ++i) m_rows.set(row, m_keyCells + i, values[size_t(i)]);
}

// Like setRow, but keeps the lookups whose column did not change in this row. Changing a name in a
// large dataset thus leaves a lookup over its ids usable, where setRow alone would drop it.
void DataSet::rewriteRow(int row, const std::vector<QVariant>& values, const RowKey& key)
{
    if (m_lookups.empty()) return setRow(row, values, key);
    // Taken out first, because setRow ends up in rowsChanged, which clears m_lookups.
    std::vector<detail::RowLookup> lookups = std::exchange(m_lookups, {});
    std::vector<QVariant> before;
    for (const detail::RowLookup& l : lookups)
        before.push_back(row < l.rows() ? l.keyOf(m_rows, m_rows.row(row)[l.cell()]) : QVariant());
    setRow(row, values, key);
    for (size_t i = 0; i < lookups.size(); ++i) {
        detail::RowLookup& l = lookups[i];
        if (row < l.rows()) {
            const QVariant now = l.keyOf(m_rows, m_rows.row(row)[l.cell()]);
            // The type is compared as well as the value, since QVariant treats an integer and a
            // floating-point number of equal value as equal. A lookup that does not yet reach this
            // row needs no comparison and is kept.
            if (now.typeId() != before[i].typeId() || now != before[i]) continue;
        }
        m_lookups.push_back(std::move(l));
    }
}

// Runs the filter handler on a row that is not the current one: m_ctxRow redirects the field reads
// to it while m_cur stays put. The previous context is put back on both ways out, not simply -2,
// so a call from within another handler's context returns to that context.
bool DataSet::acceptRow(int row)
{
    const int saveCtx = m_ctxRow;
    m_ctxRow = row;
    syncCurrent();
    // The calculated values are cached for one row number only. A rejected row's number is given
    // to the next row fetched, so the cache must be dropped before and after the test or the next
    // row would show foreign values.
    m_calcRow = -1;
    bool ok = true;
    try {
        ok = OnFilterRecord(*this);
    } catch (...) {
        m_ctxRow = saveCtx;
        syncCurrent();
        m_calcRow = -1;
        throw;
    }
    m_ctxRow = saveCtx;
    syncCurrent();
    m_calcRow = -1;
    return ok;
}

// Reads the rest of the result so that the source has no open read left. During a fetch it does
// nothing, because that fetch is still using the cursor.
void DataSet::drainCursor()
{
    if (!m_fetching && Active() && !m_allFetched) fetchAll();
}

bool DataSet::fetchMore(int rows)
{
    if (!Active()) return false;
    const int before = m_rowCount;
    for (int i = 0; i < rows && fetchOne(); ++i) {}
    // One event for the whole batch, and none if nothing came. fetchAll and the fetches during
    // navigation add rows without this event.
    if (m_rowCount != before) notify(DataSetEvent::DataChanged);
    return m_rowCount != before;
}

void DataSet::fetchAll()
{
    if (!Active()) return;
    while (fetchOne()) {}
}

// --- navigation ----------------------------------------------------------------

void DataSet::setCurrent(int row, bool fireScroll)
{
    // BeforeScroll still sees the old row. The listeners are told before AfterScroll, so the
    // details already stand on the new master row when that handler runs.
    if (fireScroll && BeforeScroll) BeforeScroll(*this);
    m_cur = row;
    syncCurrent();
    notify(DataSetEvent::Scrolled);
    if (fireScroll && AfterScroll) AfterScroll(*this);
}

void DataSet::First()
{
    checkActive();
    CheckBrowseMode();
    if (m_rowCount == 0) fetchOne();
    if (m_rowCount > 0) setCurrent(0, true);
    // Set after the move, so handlers called by setCurrent still see the previous flags. Next and
    // Prior set their flags before they move.
    m_bof = true;
    m_eof = m_rowCount == 0;
}

void DataSet::Next()
{
    checkActive();
    if (isEditing()) CheckBrowseMode();
    if (m_cur + 1 < m_rowCount || fetchOne()) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_cur + 1, true);
    } else {
        // At the end the cursor stays on the last row and only the flag changes. A loop of the
        // form "while not eof, Next" therefore handles the last row before it stops.
        m_eof = true;
        m_bof = m_rowCount == 0;
    }
}

void DataSet::Prior()
{
    checkActive();
    if (isEditing()) CheckBrowseMode();
    if (m_cur > 0) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_cur - 1, true);
    } else {
        m_bof = true;
        m_eof = m_rowCount == 0;
    }
}

void DataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    fetchAll();
    if (m_rowCount > 0) setCurrent(m_rowCount - 1, true);
    m_eof = true;
    // The last of several rows is not the beginning as well; with a single row, or none, both
    // flags are set.
    m_bof = m_rowCount <= 1;
}

void DataSet::MoveBy(int distance)
{
    // Each step is a full Next or Prior with its events. From the first of 3 rows, MoveBy(5) makes
    // two moves, the third Next sets m_eof, and the loop ends there.
    for (; distance > 0 && !m_eof; --distance) Next();
    for (; distance < 0 && !m_bof; ++distance) Prior();
}

bool DataSet::IsEmpty()
{
    if (!Active()) return true;
    if (m_state == DataSetState::Insert) return false;
    return m_rowCount == 0 && !fetchOne();
}

int DataSet::RecordCount()
{
    if (!Active()) return 0;
    // An exact count needs all rows, so the first call on a large result reads it to the end.
    fetchAll();
    return m_rowCount;
}

int DataSet::RecNo() const
{
    if (m_state == DataSetState::Insert) return 0;
    return m_cur >= 0 ? m_cur + 1 : 0;
}

void DataSet::setRecNo(int recNo) { moveTo(recNo - 1); }

// Takes a row number from 0, where setRecNo counts from 1. Rows are fetched only as far as the
// target needs.
void DataSet::moveTo(int row)
{
    checkActive();
    CheckBrowseMode();
    while (row >= m_rowCount && fetchOne()) {}
    if (m_rowCount == 0) return;
    // A target outside the rows goes to the nearest end: with 10 rows, setRecNo(50) asks for row
    // 49 and gets row 9, and setRecNo(0) asks for -1 and gets row 0. The scroll handlers run only
    // if the row really changes.
    row = std::clamp(row, 0, m_rowCount - 1);
    m_bof = false;
    m_eof = false;
    if (row != m_cur) setCurrent(row, true);
}

namespace {

// A value looked for, made ready once for the comparison with every row.
struct Wanted
{
    bool null = false;        // only a NULL matches
    bool never = false;       // no value of the field's type: nothing matches
    bool text = false;        // compared as text
    QString display;          // the text form, when compared as text
    QVariant value;           // in the field's type otherwise
    std::exception_ptr error; // the conversion's other failure, raised at the first row with a value
};

Wanted wantedOf(const QVariant& wanted, FieldType type)
{
    Wanted w;
    if (wanted.isNull()) {
        w.null = true;
        return w;
    }
    // Fields of these types are compared by their text form, so a number can be looked for in a
    // text column. Only here do the Locate options have an effect.
    if (type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown) {
        w.text = true;
        w.display = displayString(wanted);
        return w;
    }
    try {
        w.value = convertToFieldType(wanted, type);
    } catch (const DbError&) {
        w.never = true;
    } catch (...) {
        w.error = std::current_exception();
    }
    return w;
}

bool sameValue(const QVariant& stored, const Wanted& w, FieldType type, int options)
{
    if (w.null) return stored.isNull();
    // Tested before never and error, so a null in the column neither matches nor raises the
    // conversion error that was kept back.
    if (stored.isNull()) return false;
    if (w.text) {
        const QString a = displayString(stored);
        const Qt::CaseSensitivity cs = (options & LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Example: "Mei" finds "Meier" with PartialKey, while "mei" needs CaseInsensitive too.
        if (options & LocateOption::PartialKey) return a.startsWith(w.display, cs);
        return a.compare(w.display, cs) == 0;
    }
    if (w.never) return false;
    if (w.error) std::rethrow_exception(w.error);
    if (type == FieldType::Currency) return stored.value<kh::Currency>() == w.value.value<kh::Currency>();
    return stored == w.value;
}

} // namespace

detail::RowLookup* DataSet::rowLookup(int field, detail::RowLookup::Compare compare)
{
    const int cell = m_keyCells + field;
    // The column alone identifies a lookup. How it compares follows from the field's type in
    // findRow, and the lookups are dropped when the rows are read anew.
    auto it = std::find_if(m_lookups.begin(), m_lookups.end(), [&](const detail::RowLookup& l) { return l.cell() == cell; });
    if (it == m_lookups.end()) {
        // The first search in a field is only noted, and the caller scans. A lookup is built at
        // the second search of the same field with the rows unchanged, so a single search does not
        // pay for it. Only the last field is remembered: searches that alternate between two
        // fields keep scanning.
        if (m_scannedField != field || m_scannedRevision != m_rowsRevision) {
            m_scannedField = field;
            m_scannedRevision = m_rowsRevision;
            return nullptr;
        }
        m_lookups.emplace_back(cell, compare);
        it = std::prev(m_lookups.end());
    }
    while (it->rows() < m_rowCount) it->add(m_rows, m_rows.row(it->rows()));
    // An existing lookup has first been extended by the rows fetched since its last use. The
    // pointer is good only until m_lookups changes, so callers must not keep it.
    return &*it;
}

// Returns the lowest matching row number, or -1, and does not move the cursor. Rows are fetched
// only until one matches, so a search without a hit reads the whole result.
int DataSet::findRow(const std::vector<int>& idx, const QVariantList& values, int options)
{
    std::vector<Wanted> wanted;
    wanted.reserve(idx.size());
    // If fewer values than fields are given, the missing ones arrive as null and match only nulls.
    for (size_t k = 0; k < idx.size(); ++k) wanted.push_back(wantedOf(values.value(int(k)), m_fields[size_t(idx[k])]->type()));
    int from = 0;
    // One exact value of one stored field, the rows as fetched (no record
    // being edited): the field's lookup finds the first fetched row holding
    // it; the rows not yet fetched are read and compared as they come.
    if (idx.size() == 1 && options == 0 && !isEditing() && idx[0] < m_dataFieldCount) {
        const Wanted& w = wanted[0];
        const FieldType type = m_fields[size_t(idx[0])]->type();
        const bool number = !w.text && !w.null && !w.never && !w.error && type == FieldType::Integer
            && w.value.typeId() == QMetaType::LongLong;
        using Compare = detail::RowLookup::Compare;
        if (w.text || number) {
            if (const detail::RowLookup* l = rowLookup(idx[0], w.text ? Compare::Text : Compare::Integer)) {
                int hit = w.text ? l->first(w.display) : l->first(w.value.toLongLong());
                // These rows are not covered by the lookup's own answer and are compared one by
                // one. They must come in ascending order for the break: with a hit at row 40 and
                // other rows 12 and 50, row 12 is compared and wins if it matches, while 50 ends
                // the loop.
                for (int r : l->otherRows()) {
                    if (hit >= 0 && r > hit) break;
                    if (sameValue(cellValue(r, idx[0]), w, type, 0)) {
                        hit = r;
                        break;
                    }
                }
                if (hit >= 0) return hit;
                // No fetched row matches, so the scan below starts behind them and continues with
                // fetching alone.
                from = m_rowCount;
            }
        }
    }
    for (int r = from; r < m_rowCount || fetchOne(); ++r) {
        bool all = true;
        for (size_t k = 0; all && k < idx.size(); ++k) {
            const Field& f = *m_fields[size_t(idx[k])];
            // valueAt shows the edit buffer for the record being edited and runs the calculation
            // for calculated fields, so both are searched as they are seen.
            all = sameValue(valueAt(r, idx[k]), wanted[k], f.type(), options);
        }
        if (all) return r;
    }
    return -1;
}

namespace {
// Splits a list such as "ID; Name" and trims each part. An unknown name throws FieldNotFound
// before any row is looked at.
std::vector<int> fieldIndexes(DataSet& ds, const QString& fields)
{
    std::vector<int> idx;
    for (const QString& n : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        idx.push_back(ds.FieldByName(n.trimmed()).index());
    return idx;
}
} // namespace

bool DataSet::Locate(const QString& fields, const QVariantList& values, int options)
{
    checkActive();
    // A pending edit is posted or cancelled before the search, and that stands even if nothing is
    // found. The cursor itself moves only on a hit.
    CheckBrowseMode();
    const int row = findRow(fieldIndexes(*this, fields), values, options);
    if (row < 0) return false;
    m_bof = false;
    m_eof = false;
    setCurrent(row, true);
    return true;
}

bool DataSet::Locate(const QString& field, const QVariant& value, int options)
{
    return Locate(field, QVariantList{value}, options);
}

QVariant DataSet::Lookup(const QString& fields, const QVariantList& values, const QString& resultField)
{
    checkActive();
    // The result field is resolved first, so a wrong name is reported even when no row would
    // match. Unlike Locate, this leaves the cursor and a pending edit alone.
    const int result = FieldByName(resultField).index();
    const int row = findRow(fieldIndexes(*this, fields), values, 0);
    return row < 0 ? QVariant() : valueAt(row, result);
}

// --- fields -----------------------------------------------------------------------

namespace {

// Names looked up by where their characters lie; beyond this many the
// lookups are of names made anew each time, and the record starts afresh.
constexpr qsizetype FoundLimit = 512;

} // namespace

// The exact spelling is tried first, which spares making an upper-case copy for names written as
// the source gives them. The result is -1 if neither form is known.
int DataSet::indexOfName(const QString& name) const
{
    auto it = m_fieldIndex.constFind(name);
    if (it == m_fieldIndex.constEnd()) it = m_fieldIndex.constFind(name.toUpper());
    return it == m_fieldIndex.constEnd() ? -1 : *it;
}

// Has to be called whenever field indexes change; otherwise FindField would return the field that
// now sits at a remembered index.
void DataSet::forgetFound()
{
    m_found.clear();
    m_foundLatin1.clear();
}

Field* DataSet::FindField(const QString& name)
{
    // A string with a buffer of its own is mostly made for the one lookup:
    // found by its characters. Characters no string owns (a literal) lie
    // where they lie for every call of the same line of code: found by
    // where they lie, checked against the copy kept (whatever lies there
    // now must have the same characters).
    if (name.data_ptr().isMutable()) {
        const int index = indexOfName(name);
        return index < 0 ? nullptr : m_fields[size_t(index)].get();
    }
    const QChar* at = name.constData();
    const auto seen = m_found.constFind(at);
    if (seen != m_found.cend() && QStringView(seen->name) == QStringView(name))
        return m_fields[size_t(seen->index)].get();
    const int index = indexOfName(name);
    if (index < 0) return nullptr;
    // The whole record is dropped at the limit, not single entries. What is still in use is
    // entered again at its next lookup.
    if (m_found.size() >= FoundLimit) m_found.clear();
    FoundField& f = m_found[at];
    // Built from pointer and length to force a copy of the characters. Assigning name would merely
    // share the pointer to them, and the check above would then compare the memory with itself and
    // always agree.
    f.name = QString(name.constData(), name.size());
    f.index = index;
    return m_fields[size_t(index)].get();
}

Field& DataSet::FieldByName(const QString& name)
{
    if (Field* f = FindField(name)) return *f;
    fail(ErrorCode::FieldNotFound, QStringLiteral("Feld '%1' nicht gefunden").arg(name));
}

Field* DataSet::FindField(QLatin1StringView name)
{
    // Same scheme as for QString, keyed by the address of the Latin-1 characters and checked
    // against a copy. A hit also spares the conversion to QString.
    const auto seen = m_foundLatin1.constFind(name.data());
    if (seen != m_foundLatin1.cend() && QLatin1StringView(seen->name) == name)
        return m_fields[size_t(seen->index)].get();
    const int index = indexOfName(QString(name));
    if (index < 0) return nullptr;
    if (m_foundLatin1.size() >= FoundLimit) m_foundLatin1.clear();
    FoundLatin1Field& kept = m_foundLatin1[name.data()];
    kept.name = QByteArray(name.data(), name.size());
    kept.index = index;
    return m_fields[size_t(index)].get();
}

Field& DataSet::FieldByName(QLatin1StringView name)
{
    if (Field* f = FindField(name)) return *f;
    fail(ErrorCode::FieldNotFound, QStringLiteral("Feld '%1' nicht gefunden").arg(name));
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto& f : m_fields) out << f->name();
    return out;
}

void DataSet::addCalculatedField(const QString& name, FieldType type, int size, const QString& displayLabel,
                                 const QString& displayFormat)
{
    if (Active()) fail(ErrorCode::InvalidState, QStringLiteral("Berechnete Felder nur bei geschlossener Datenmenge"));
    m_calcDefs.push_back({name, type, size, displayLabel, displayFormat});
    m_dataFieldCount = -1;   // rebuild the fields on the next Open
}

bool DataSet::hasCalculatedField(const QString& name) const
{
    for (const CalcFieldDef& def : m_calcDefs)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool DataSet::removeCalculatedField(const QString& name)
{
    if (Active()) fail(ErrorCode::InvalidState, QStringLiteral("Berechnete Felder nur bei geschlossener Datenmenge"));
    auto it = std::find_if(m_calcDefs.begin(), m_calcDefs.end(), [&](const CalcFieldDef& def) {
        return def.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == m_calcDefs.end()) return false;
    m_calcDefs.erase(it);
    // The fields of the last Open stay until the next one; the removed field
    // must not be found among them in between.
    auto f = std::find_if(m_fields.begin(), m_fields.end(), [&](const std::unique_ptr<Field>& fld) {
        return fld->isCalculated() && fld->name().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (f != m_fields.end()) {
        // The positions behind the erased field move up by one, so each field's own index, the
        // name index and the remembered names all have to be brought in line.
        m_fields.erase(f);
        m_fieldIndex.clear();
        forgetFound();
        for (int i = 0; i < int(m_fields.size()); ++i) {
            m_fields[size_t(i)]->setIndex(i);
            if (!m_fieldIndex.contains(m_fields[size_t(i)]->name())) m_fieldIndex.insert(m_fields[size_t(i)]->name(), i);
            if (!m_fieldIndex.contains(m_fields[size_t(i)]->key())) m_fieldIndex.insert(m_fields[size_t(i)]->key(), i);
        }
    }
    m_dataFieldCount = -1;   // rebuild the fields on the next Open
    return true;
}

// The reference points into the edit buffer or at m_scratch, which the next such call overwrites.
// Callers must use or copy the value before they ask for another field.
const QVariant& DataSet::fieldRef(int i) const
{
    if (m_ctxRow == -2 && i < m_dataFieldCount) {
        if (isEditing()) return m_buf[size_t(i)];
    }
    auto* self = const_cast<DataSet*>(this);
    self->m_scratch = fieldValue(i);
    return m_scratch;
}

// Finds the value in one of three places: the row a handler is being run for (m_ctxRow, with -2
// for none), the edit buffer while editing, or the current stored row. A row outside the fetched
// ones gives a null instead of an error.
QVariant DataSet::fieldValue(int i) const
{
    const bool ctx = m_ctxRow != -2;
    if (!ctx && isEditing()) {
        if (i >= m_dataFieldCount) const_cast<DataSet*>(this)->runDueCalc();
        return m_buf[size_t(i)];
    }
    const int row = ctx ? m_ctxRow : m_cur;
    if (row < 0 || row >= m_rowCount) return QVariant();
    if (i < m_dataFieldCount) return cellValue(row, i);
    auto* self = const_cast<DataSet*>(this);
    // While the handler runs, reading a calculated field returns what has been assigned so far.
    // Without the m_inCalc test such a read could start the calculation again from inside itself.
    if (!m_inCalc && m_calcRow != row) self->calcRow(row);
    return m_calc[size_t(i - m_dataFieldCount)];
}

// Computes the calculated fields of one stored row into m_calc, the cache for a single row. They
// start as null, so what the handler does not assign stays null, and without a handler all of them
// do.
void DataSet::calcRow(int row)
{
    m_calc.assign(m_calcDefs.size(), QVariant());
    m_calcRow = row;
    if (!OnCalcFields || m_calcDefs.empty()) return;
    const int save = m_ctxRow;
    m_ctxRow = row;
    syncCurrent();
    m_inCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        m_ctxRow = save;
        syncCurrent();
        throw;
    }
    m_inCalc = false;
    m_ctxRow = save;
    syncCurrent();
}

void DataSet::refreshCalculatedFields()
{
    m_calcRow = -1;
    // Not while a handler works on another row, as m_buf belongs to the record being edited and
    // not to that row.
    if (isEditing() && m_ctxRow == -2 && !m_inCalc)
        calcBuffer();
}

bool DataSet::calculatesAutomatically() const { return OnCalcFields && !m_calcDefs.empty() && m_autoCalc; }

void DataSet::calcBuffer()
{
    // Only notes that a calculation is due. Ten assignments followed by one read of a calculated
    // field thus run the handler once, not ten times.
    if (calculatesAutomatically()) m_calcDue = true;
}

void DataSet::runDueCalc()
{
    if (!m_calcDue || m_inCalc) return;
    // Cleared before the handler runs, so its own reads of calculated fields do not come back
    // here. Old results are then set to null, so that a field the handler skips does not keep its
    // former value.
    m_calcDue = false;
    if (!isEditing() || m_buf.size() != m_fields.size() || !OnCalcFields) return;
    for (size_t i = size_t(m_dataFieldCount); i < m_buf.size(); ++i) m_buf[i] = QVariant();
    m_inCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        throw;
    }
    m_inCalc = false;
}

void DataSet::setFieldValue(int i, const QVariant& value)
{
    Field& f = *m_fields[size_t(i)];
    if (f.isCalculated()) {
        const QVariant v = f.convert(value);
        if (isEditing() && m_ctxRow == -2) {
            runDueCalc();   // a value set by hand stands until the next assignment
            m_buf[size_t(i)] = v;
            if (!m_inCalc) notify(DataSetEvent::FieldChanged, &f);
        } else if (m_inCalc) {
            // Outside of editing only the OnCalcFields handler gets here, and it fills the cache
            // of the row that calcRow prepared.
            m_calc[size_t(i - m_dataFieldCount)] = v;
        } else {
            fail(ErrorCode::InvalidState, QStringLiteral("Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"));
        }
        return;
    }
    // A handler running for another row (m_ctxRow set) may not assign stored fields even during an
    // edit: the value would land in the edit buffer, which belongs to a different record.
    if (!isEditing() || m_ctxRow != -2)
        fail(ErrorCode::InvalidState, QStringLiteral("Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"));
    if (f.isReadOnly())
        fail(ErrorCode::InvalidState, QStringLiteral("Feld '%1' kann nicht geändert werden").arg(f.name()));
    // The conversion comes first. If it throws, neither the buffer nor the flags have changed.
    // m_assigned later tells the write which columns the program has set.
    m_buf[size_t(i)] = f.convert(value);
    m_assigned[size_t(i)] = true;
    m_modified = true;
    if (!m_inCalc) calcBuffer();
    notify(DataSetEvent::FieldChanged, &f);
}

QVariant DataSet::valueAt(int row, int field)
{
    // Also true during an insert: m_cur still points at the row that was current before, so asking
    // for that row gives the values of the new record. storedValueAt is there for callers who need
    // the row itself.
    if (row == m_cur && isEditing() && m_ctxRow == -2) {
        if (field >= m_dataFieldCount) runDueCalc();
        return m_buf[size_t(field)];
    }
    if (row < 0 || row >= m_rowCount) return QVariant();
    if (field < m_dataFieldCount) return cellValue(row, field);
    if (m_calcRow != row) calcRow(row);
    return m_calc[size_t(field - m_dataFieldCount)];
}

// Differs from valueAt only during an insert, where it reads the stored row that the new record's
// buffer covers. During an edit it shows the buffer like valueAt does.
QVariant DataSet::storedValueAt(int row, int field)
{
    if (m_state != DataSetState::Insert || row != m_cur || m_ctxRow != -2) return valueAt(row, field);
    if (row < 0 || row >= m_rowCount) return QVariant();
    if (field < m_dataFieldCount) return cellValue(row, field);
    if (m_calcRow != row) calcRow(row);
    return m_calc[size_t(field - m_dataFieldCount)];
}

// Gives the value as stored, beneath the pending edit, so a handler can compare old and new. A new
// record has no stored value and gives null, as does a calculated field.
QVariant DataSet::storedValue(const QString& field)
{
    const int index = FieldByName(field).index();
    if (m_state == DataSetState::Insert || m_cur < 0 || m_cur >= m_rowCount || index >= m_dataFieldCount)
        return QVariant();
    return cellValue(m_cur, index);
}

// --- editing ------------------------------------------------------------------------

bool DataSet::canModify() const { return sourceEditable(); }

// Ends a pending edit before the cursor moves or the rows change. A new record is posted even if
// nothing was entered, while an unmodified edit is merely cancelled, which also gives back its
// lock. An error from Post passes through and stops the caller's move.
void DataSet::CheckBrowseMode()
{
    if (!Active() || !isEditing()) return;
    if (m_modified || m_state == DataSetState::Insert)
        Post();
    else
        Cancel();
}

void DataSet::releaseLock()
{
    if (m_lockKey.isEmpty()) return;
    const QString key = m_lockKey;
    // Cleared before the unlock is sent, so that a failing unlock is not tried again by a later
    // call.
    m_lockKey.clear();
    if (m_conn && m_conn->isOpen()) m_conn->locks().unlockRecord(lockTable(), key);
}

bool DataSet::lockRowsAhead(int count)
{
    checkActive();
    if (isEditing() || !m_aheadRecords.isEmpty())
        fail(ErrorCode::InvalidState, QStringLiteral("Datensätze können nicht im Voraus gesperrt werden"));
    const QString table = lockTable();
    // True here means that there is nothing to lock, not that locks are held. Callers may go on to
    // edit in the usual way.
    if (table.isEmpty() || !m_conn || m_cur < 0 || count <= 0)
        return true;
    while (m_rowCount < m_cur + count && fetchOne()) {
    }
    const int first = m_cur;
    // With the cursor on row 4, a count of 10 and only 9 rows in all, the end is 9, and the 5 rows
    // from 4 to 8 are locked.
    const int end = std::min(m_cur + count, m_rowCount);
    std::vector<std::vector<QVariant>> rows;
    std::vector<RowKey> keys;
    QList<QPair<QString, QString>> records;
    for (int r = first; r < end; ++r) {
        rows.push_back(rowValues(r));
        keys.push_back(rowKey(r));
        records.append({table, rowLockKey(rows.back().data(), keys.back())});
    }
    std::vector<bool> found;
    // The rows are read after the locks were taken (sent behind them).
    if (!m_conn->locks().lockRecordsThen(records, [&] { rereadRows(rows, keys, found); }))
        return false;
    m_aheadRecords = records;
    // doEdit compares this count. After a rollback the versions noted here may belong to writes
    // that were undone, so they are no longer relied on.
    m_rollbacksAtLock = m_conn->rollbackCount();
    for (int r = first; r < end; ++r) {
        const size_t i = size_t(r - first);
        if (i >= found.size() || !found[i])
            continue;   // gone: an Edit reads it again and says so
        setRow(r, rows[i], keys[i]);
        // Filed under the lock key with the version just read. A later doEdit finds the entry and
        // can begin without reading the row again.
        m_readUnderLock.insert(records[qsizetype(i)].second, keys[i]);
    }
    m_calcRow = -1;
    rowsChanged();
    syncCurrent();
    notify(DataSetEvent::DataChanged);
    return true;
}

void DataSet::releaseRowsAhead(const std::function<void(const QString&)>& send)
{
    const QList<QPair<QString, QString>> records = std::exchange(m_aheadRecords, {});
    m_readUnderLock.clear();
    if (records.isEmpty() || !m_conn || !m_conn->isOpen()) {
        // The callback runs even if there is nothing to unlock, with an empty statement, so
        // whatever the caller does in it still happens.
        send(QString());
        return;
    }
    m_conn->locks().unlockRecordsAlong(records, send);
}

void DataSet::Edit()
{
    checkActive();
    if (isEditing()) return;
    if (!canModify()) fail(ErrorCode::InvalidState, QStringLiteral("Datenmenge kann nicht bearbeitet werden"));
    // Editing an empty dataset begins a new record instead.
    if (m_rowCount == 0 && !fetchOne()) {
        Append();
        return;
    }
    // An answer of OnEditError other than Fail or Abort tries the edit again from the start,
    // BeforeEdit included.
    for (;;) {
        try {
            doEdit();
            return;
        } catch (const DbError& e) {
            if (!OnEditError) throw;
            const ErrorAction a = OnEditError(*this, e);
            if (a == ErrorAction::Fail) throw;
            if (a == ErrorAction::Abort) throw Abort();
        }
    }
}

void DataSet::doEdit()
{
    if (BeforeEdit) BeforeEdit(*this);
    const QString table = lockTable();
    m_editKey = rowKey(m_cur);
    std::vector<QVariant> held;   // the row's stored values when they are already at hand
    if (!table.isEmpty() && m_conn) {
        std::vector<QVariant> vals = rowValues(m_cur);
        const QString key = rowLockKey(vals.data(), m_editKey);
        // Start from what is stored now, not from what was read earlier;
        // the version read here is the one the post expects to replace.
        // Unless nothing was written since the rows were read (the lock
        // is held now, so nobody can write this row any more) and the
        // row carries its identity. The re-read runs after the lock is
        // taken, in the same round trip where the engine allows.
        // Neither when the row was read after lockRowsAhead took its lock,
        // which is held since, and no rollback of this connection came
        // after (it may have undone a post of the row).
        if (!m_readUnderLock.isEmpty() && m_conn->rollbackCount() != m_rollbacksAtLock)
            m_readUnderLock.clear();
        const auto underLock = m_readUnderLock.constFind(key);
        const bool fresh = underLock != m_readUnderLock.constEnd();
        if (fresh)
            m_editKey = *underLock;
        bool reread = false, found = true;
        RowKey k = m_editKey;
        std::optional<Connection::TableStamp> before;   // of the table, before the row is read again
        auto readStored = [&] {
            // Runs once the lock is held. Reading is skipped if the row was read under
            // lockRowsAhead, or if it is the held row and its table has had no write since.
            if (fresh || heldStamp(table, m_editKey)) return;
            // Three reasons to read again: the rows carry no identity, no stamp is known, or the
            // stamp has moved. A missing stamp always counts as changed.
            if (m_keyCells == 0 || !m_readStamp || m_conn->changeStamp() != m_readStamp) {
                reread = true;
                m_heldRow.reset();
                // Taken before the row is read, so a write to the table in between makes the held
                // row count as outdated instead of going unnoticed.
                before = m_conn->tableStamp(table);
                found = rereadRow(vals, k);
            }
        };
        if (!m_conn->locks().lockRecordThen(table, key, readStored))
            fail(ErrorCode::RecordLocked, QStringLiteral("Der Datensatz wird gerade von einem anderen Benutzer bearbeitet"));
        // Noted only after the lock was granted. From here on each way out must release it or
        // leave it to Post, Cancel or Close.
        m_lockKey = key;
        try {
            if (reread) {
                // The stamp spoke for all rows as they were read together, and that no longer
                // holds. Later edits read their row again until the rows are reloaded, except
                // where the held row or a lock taken ahead covers them.
                m_readStamp.reset();
                if (!found)
                    fail(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
                rewriteRow(m_cur, vals, k);
                m_editKey = k;
                m_calcRow = -1;
                if (before) m_heldRow = HeldRow{k, *before};
            } else {
                // Nothing was written since, so the values fetched for the lock key can go
                // straight into the buffer.
                held = std::move(vals);
            }
        } catch (...) {
            releaseLock();
            throw;
        }
    }
    m_buf.assign(m_fields.size(), QVariant());
    // The calculated fields follow from the stored ones when first read.
    const bool calcLater = calculatesAutomatically();
    // With automatic calculation only the stored fields are filled, and the calculated ones stay
    // null until a read finds m_calcDue set. Otherwise their present values are copied along.
    const int filled = calcLater ? m_dataFieldCount : int(m_fields.size());
    for (int i = 0; i < filled; ++i)
        m_buf[size_t(i)] = size_t(i) < held.size() ? std::move(held[size_t(i)]) : valueAt(m_cur, i);
    m_assigned.assign(m_fields.size(), false);
    m_modified = false;
    m_state = DataSetState::Edit;
    m_calcDue = calcLater;
    syncCurrent();
    notify(DataSetEvent::StateChanged);
    if (AfterEdit) AfterEdit(*this);
}

void DataSet::Insert() { startInsert(false); }
void DataSet::Append() { startInsert(true); }

void DataSet::startInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (!canModify()) fail(ErrorCode::InvalidState, QStringLiteral("Datenmenge kann nicht bearbeitet werden"));
    if (BeforeInsert) BeforeInsert(*this);
    if (append) fetchAll();
    // The cursor stays where it is during the insert, as the new record lives only in m_buf until
    // doPost puts it among the rows. Cancel uses this number to find the way back.
    m_beforeInsertRow = m_cur;
    // -1 stands for the end of the rows. A plain Insert takes the place of the current row and
    // pushes it down; in an empty dataset max(-1, 0) gives row 0.
    m_insertRow = append ? -1 : std::max(m_cur, 0);
    m_buf.assign(m_fields.size(), QVariant());
    m_calcDue = false;
    for (int i = 0; i < m_dataFieldCount; ++i) {
        const QVariant& d = m_defaults[size_t(i)];
        if (!d.isNull()) {
            // A default that does not convert to the field's type leaves the field null. Defaults
            // are not marked as assigned, so writeInsert can tell them from values the program
            // set.
            try { m_buf[size_t(i)] = m_fields[size_t(i)]->convert(d); } catch (const DbError&) {}
        }
    }
    m_assigned.assign(m_fields.size(), false);
    if (m_master && !m_detailFields.isEmpty()) {
        const QVariantList mv = masterValues();
        for (int k = 0; k < m_detailFields.size(); ++k) {
            if (Field* f = FindField(m_detailFields[k])) {
                m_buf[size_t(f->index())] = f->convert(mv.value(k));
                // The link values are marked as assigned, so the write includes them and the new
                // record belongs to the current master row.
                m_assigned[size_t(f->index())] = true;
            }
        }
    }
    m_modified = false;
    m_state = DataSetState::Insert;
    syncCurrent();
    m_calcRow = -1;
    notify(DataSetEvent::StateChanged);
    try {
        if (OnNewRecord) OnNewRecord(*this);
        calcBuffer();
    } catch (...) {
        m_state = DataSetState::Browse;
        syncCurrent();
        m_buf.clear();
        m_calcDue = false;
        m_cur = m_beforeInsertRow;
        syncCurrent();
        notify(DataSetEvent::StateChanged);
        throw;
    }
    // Values set by OnNewRecord do not count as a modification, though they stay marked as
    // assigned and are written with the record.
    m_modified = false;
    if (AfterInsert) AfterInsert(*this);
}

void DataSet::Post()
{
    checkActive();
    if (!isEditing()) return;
    for (;;) {
        try {
            doPost();
            // Once doPost has thrown from its write or from AfterPost, the record is back in its
            // edit state. OnPostError can therefore correct values and have the same record posted
            // again.
            return;
        } catch (const DbError& e) {
            if (!OnPostError) throw;
            const ErrorAction a = OnPostError(*this, e);
            if (a == ErrorAction::Fail) throw;
            if (a == ErrorAction::Abort) throw Abort();
        }
    }
}

// Answers whether the one row in m_heldRow is still as stored. Both id and version must match and
// the table's stamp must be unchanged; a changed stamp, or none, drops the held row for good.
std::optional<Connection::TableStamp> DataSet::heldStamp(const QString& table, const RowKey& key)
{
    if (!m_heldRow || m_heldRow->key.id != key.id || m_heldRow->key.version != key.version) return std::nullopt;
    auto now = m_conn->tableStamp(table);
    if (!now || *now != m_heldRow->stamp) {
        m_heldRow.reset();
        return std::nullopt;
    }
    return now;
}

void DataSet::stampOwnWrite()
{
    if (!m_readStamp) return;
    // Nothing but this one row since the stamp: no commit elsewhere, no
    // rollback, and one changed row (a trigger writing others, or any other
    // write of this connection in between, makes the rows unknown).
    const auto after = m_conn->changeStamp();
    // Example: with 41 changes at the stamp, 42 after the write means that only this row changed,
    // and the new stamp is adopted. With 43 something else was written too, and the stamp is
    // dropped so that later edits read again.
    if (after && after->version == m_readStamp->version && after->rollbacks == m_readStamp->rollbacks
        && after->changes == m_readStamp->changes + 1)
        m_readStamp = after;
    else
        m_readStamp.reset();
}

void DataSet::doPost()
{
    // One transaction around handlers and write; inside another transaction a
    // savepoint, so that a failure undoes exactly this post.
    std::optional<Transaction> tx;
    // Without handlers and outside a transaction the write stands alone, and no transaction is
    // opened around it.
    if (m_conn && (BeforePost || AfterPost || m_conn->inTransaction()))
        tx.emplace(*m_conn);
    if (BeforePost) BeforePost(*this);
    if (!isEditing()) {   // the handler cancelled instead of posting
        // What the handler wrote itself is kept, although the record is not posted.
        if (tx) tx->commit();
        return;
    }
    if (m_conn) fetchAll();   // no statement of this dataset may still read the table while it is written
    const size_t n = size_t(m_dataFieldCount);
    std::vector<QVariant> vals(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(n));
    const DataSetState was = m_state;
    std::vector<QVariant> savedBuf;   // the edit buffer, kept until the post has gone through
    const std::vector<bool> savedAssigned = m_assigned;
    const bool savedModified = m_modified;
    const int savedCur = m_cur;
    int at = -1;
    std::vector<QVariant> oldRow;
    RowKey oldKey;
    if (was == DataSetState::Insert) {
        RowKey key;
        writeInsert(vals, std::vector<bool>(m_assigned.begin(), m_assigned.begin() + std::ptrdiff_t(n)), key);
        // An appended record goes behind the last row. The min covers an insert position beyond
        // the rows that are there now.
        at = m_insertRow < 0 ? m_rowCount : std::min(m_insertRow, m_rowCount);
        insertRowAt(at, vals, key);
        m_cur = at;
        syncCurrent();
        stampOwnWrite();
    } else {
        const std::vector<bool> changed(m_assigned.begin(), m_assigned.begin() + std::ptrdiff_t(n));
        oldKey = m_editKey;
        if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
            // Kept for the way back and filled only if something is written. In the catch below an
            // empty oldRow means that the stored row was never touched.
            oldRow = rowValues(m_cur);
            RowKey key = oldKey;
            // The row held as stored before its write: with the write's own
            // read-back it is then known as stored after it, as long as that
            // one row was all the table took.
            const auto before = m_conn ? heldStamp(lockTable(), oldKey) : std::nullopt;
            m_heldRow.reset();
            writeUpdate(vals, changed, key);
            rewriteRow(m_cur, vals, key);
            if (before) {
                const auto after = m_conn->tableStamp(lockTable());
                if (after && *after == before->afterOneRow()) m_heldRow = HeldRow{key, *after};
            }
            // The lock from lockRowsAhead is still held, so the next edit of this row may start
            // from the version this write produced.
            if (auto it = m_readUnderLock.find(m_lockKey); it != m_readUnderLock.end())
                *it = key;
            stampOwnWrite();
        }
    }
    // Reached only if the write went through. When writeInsert or writeUpdate throws, state,
    // buffer and assigned flags are still those of the edit.
    m_state = DataSetState::Browse;
    syncCurrent();
    m_modified = false;
    m_calcRow = -1;
    savedBuf = std::move(m_buf);
    m_buf.clear();
    m_calcDue = false;
    notify(DataSetEvent::StateChanged);
    // An insert changes the set of rows, so it is announced as DataChanged and details are read
    // again. An update is only RecordChanged, which lets a detail keep its rows if the link values
    // are the same.
    notify(was == DataSetState::Insert ? DataSetEvent::DataChanged : DataSetEvent::RecordChanged);
    try {
        // Runs inside the transaction opened above, so an exception from the handler undoes the
        // write as well.
        if (AfterPost) AfterPost(*this);
        if (tx) {
            // The record lock goes with the commit where the engine allows:
            // one round trip less, and it never outlives a failed commit.
            QString unlockSql;
            // Only at depth 1 does this commit end the whole transaction. Further in, the lock has
            // to last until the outer one is done, which is arranged below.
            if (!m_lockKey.isEmpty() && m_conn->transactionDepth() == 1)
                unlockSql = m_conn->locks().recordUnlockStatement(lockTable(), m_lockKey);
            tx->commitThen(unlockSql);
            if (!unlockSql.isEmpty()) {
                m_conn->locks().recordUnlocked(lockTable(), m_lockKey);
                m_lockKey.clear();
            }
        }
    } catch (...) {
        // back to the state before the post; the transaction rolls back
        m_readStamp.reset();
        // The held row, and any version noted under a lock, may stem from the write that is being
        // undone.
        m_heldRow.reset();
        m_readUnderLock.remove(m_lockKey);
        if (was == DataSetState::Insert) {
            removeRowAt(at);
            m_cur = savedCur;
            syncCurrent();
        } else {
            if (!oldRow.empty())   // the row was written: back to what was stored before
                rewriteRow(savedCur, oldRow, oldKey);
            m_cur = savedCur;
            syncCurrent();
        }
        m_state = was;
        syncCurrent();
        m_buf = std::move(savedBuf);
        // The saved buffer may lack results that were still due when m_calcDue was cleared, so the
        // calculation is requested again.
        calcBuffer();
        m_assigned = savedAssigned;
        m_modified = savedModified;
        m_calcRow = -1;
        notify(DataSetEvent::DataChanged);
        notify(DataSetEvent::StateChanged);
        throw;
    }
    // Inside a transaction around this post the row's lock stays until that
    // transaction ends: released now, another user could lock the row and
    // read it as it was before this still uncommitted write.
    if (!m_lockKey.isEmpty() && m_conn && m_conn->isOpen() && m_conn->inTransaction()) {
        // The key is moved out, which makes the releaseLock below do nothing. The unlock is now
        // tied to the depth of the transaction still open.
        const QString key = std::exchange(m_lockKey, QString());
        m_conn->locks().unlockRecordAtEnd(lockTable(), key, m_conn->transactionDepth());
    }
    releaseLock();
    m_bof = false;
    m_eof = false;
}

void DataSet::Cancel()
{
    if (!isEditing()) return;
    if (BeforeCancel) BeforeCancel(*this);
    const bool wasInsert = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    syncCurrent();
    m_buf.clear();
    m_calcDue = false;
    m_modified = false;
    m_calcRow = -1;
    releaseLock();
    // The clamp covers a cursor of -1 from before the insert when rows have been fetched since;
    // without rows it stays -1.
    if (wasInsert) m_cur = m_rowCount == 0 ? -1 : std::clamp(m_beforeInsertRow, 0, m_rowCount - 1);
    syncCurrent();
    notify(DataSetEvent::StateChanged);
    // Sent although the row number may be unchanged, because the visible values switch from the
    // buffer back to the stored row and the details have to follow.
    notify(DataSetEvent::Scrolled);
    if (AfterCancel) AfterCancel(*this);
}

void DataSet::Delete()
{
    checkActive();
    // A new record is not stored yet, so deleting it means dropping the buffer. A pending edit is
    // cancelled first, which returns its lock before doDelete takes one of its own.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == DataSetState::Edit) Cancel();
    if (!canModify()) fail(ErrorCode::InvalidState, QStringLiteral("Datenmenge kann nicht bearbeitet werden"));
    if (m_cur < 0 || m_cur >= m_rowCount) fail(ErrorCode::InvalidState, QStringLiteral("Keine Datensätze vorhanden"));
    for (;;) {
        try {
            doDelete();
            return;
        } catch (const DbError& e) {
            if (!OnDeleteError) throw;
            const ErrorAction a = OnDeleteError(*this, e);
            if (a == ErrorAction::Fail) throw;
            if (a == ErrorAction::Abort) throw Abort();
        }
    }
}

void DataSet::doDelete()
{
    std::optional<Transaction> tx;
    if (m_conn && (BeforeDelete || AfterDelete || m_conn->inTransaction()))
        tx.emplace(*m_conn);
    if (BeforeDelete) BeforeDelete(*this);
    m_heldRow.reset();
    const QString table = lockTable();
    QString lockKey;
    RowKey key = rowKey(m_cur);
    if (!table.isEmpty() && m_conn) {
        std::vector<QVariant> vals = rowValues(m_cur);
        lockKey = rowLockKey(vals.data(), key);
        if (!m_conn->locks().lockRecord(table, lockKey))
            fail(ErrorCode::RecordLocked, QStringLiteral("Der Datensatz wird gerade von einem anderen Benutzer bearbeitet"));
        // the row may have a new version since it was read (rows read without
        // their identity get it only here)
        if (rereadRow(vals, key)) setRowKey(m_cur, key);
    }
    auto unlock = [&] {
        // Clearing the key afterwards makes a second call do nothing.
        if (!lockKey.isEmpty() && m_conn->isOpen()) m_conn->locks().unlockRecord(table, lockKey);
        lockKey.clear();
    };
    const int row = m_cur;
    std::vector<QVariant> saved;
    RowKey savedKey;
    try {
        if (m_conn) fetchAll();
        savedKey = key;
        writeDelete(savedKey);
        stampOwnWrite();
        // Kept until the commit, so that the row can be put back if AfterDelete or the commit
        // fails.
        saved = rowValues(row);
        removeRowAt(row);
        // The row that follows moves into the gap and becomes current. After the last of 5 rows is
        // deleted, min(4, 3) gives row 3, the new last one.
        m_cur = m_rowCount == 0 ? -1 : std::min(row, m_rowCount - 1);
        syncCurrent();
        m_eof = m_rowCount == 0;
        m_bof = m_rowCount == 0;
        notify(DataSetEvent::DataChanged);
    } catch (...) {
        unlock();
        throw;
    }
    try {
        if (AfterDelete) AfterDelete(*this);
        if (tx) tx->commit();
    } catch (...) {
        m_readStamp.reset();
        // The row returns to its old place with its values and key, and the cursor goes back to
        // it.
        insertRowAt(row, saved, savedKey);
        m_cur = row;
        syncCurrent();
        m_eof = m_bof = false;
        notify(DataSetEvent::DataChanged);
        unlock();
        throw;
    }
    unlock();
    if (AfterScroll) AfterScroll(*this);
}

void DataSet::insertRowAt(int row, const std::vector<QVariant>& values, const RowKey& key)
{
    const quint64 revision = m_rowsRevision;
    std::vector<detail::RowLookup> lookups = std::exchange(m_lookups, {});
    m_rows.insertRow(row);
    setRow(row, values, key);
    // a row behind the last one leaves the rows before it as they were
    if (row >= m_rowCount) {
        // A row added behind 100 others leaves rows 0 to 99 and their lookups valid, so the
        // revision is put back as well; rowLookup takes in the new row at its next use. An insert
        // further up shifts row numbers, and the lookups stay dropped.
        m_rowsRevision = revision;
        m_lookups = std::move(lookups);
    }
    ++m_rowCount;
    m_calcRow = -1;
    syncCurrent();
}

void DataSet::removeRowAt(int row)
{
    m_rows.removeRow(row);
    // Rows behind the removed one have new numbers, so no lookup can be kept, even when the last
    // row goes.
    rowsChanged();
    --m_rowCount;
    m_calcRow = -1;
    syncCurrent();
}

// Default writes: a dataset that cannot be edited never gets here (canModify).
void DataSet::writeInsert(std::vector<QVariant>&, const std::vector<bool>&, RowKey&) {}
void DataSet::writeUpdate(std::vector<QVariant>&, const std::vector<bool>&, RowKey&) {}
void DataSet::writeDelete(const RowKey&) {}
// Without a source to ask, the values at hand count as current and found.
bool DataSet::rereadRow(std::vector<QVariant>&, RowKey&) { return true; }

// Fills rows and keys in place, one read per row. lockRowsAhead leaves out rows whose entry in
// found is false.
void DataSet::rereadRows(std::vector<std::vector<QVariant>>& rows, std::vector<RowKey>& keys, std::vector<bool>& found)
{
    found.assign(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i)
        found[i] = rereadRow(rows[i], keys[i]);
}
QString DataSet::rowLockKey(const QVariant*, const RowKey& key) const { return keyString(key); }

// --- filter, master, listeners ------------------------------------------------------

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered) return;
    m_filtered = on;
    if (Active()) {
        CheckBrowseMode();
        // Rejected rows are not kept in memory, so switching the filter means reading again, and
        // the cursor goes to the first row.
        reloadRows(false);
        if (AfterScroll) AfterScroll(*this);
    }
}

void DataSet::setMasterSource(DataSet* master, const QString& masterFields, const QString& detailFields)
{
    if (m_master) m_master->removeListener(m_masterLink.get());
    m_master = master;
    m_masterFields = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Master and detail fields are paired by position. Without detail fields the master's names
    // serve for both sides.
    m_detailFields = detailFields.isEmpty() ? m_masterFields : detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& s : m_masterFields) s = s.trimmed();
    for (QString& s : m_detailFields) s = s.trimmed();
    if (m_master) {
        if (!m_masterLink) m_masterLink = std::make_unique<DataSetMasterLink>(this);
        m_master->addListener(m_masterLink.get());
    }
    if (Active()) masterChanged();
}

bool DataSet::masterInactive() const { return !m_master || !m_master->Active(); }

void DataSet::rememberLinkValues()
{
    m_linkValuesKnown = m_master && !m_masterFields.isEmpty() && m_master->Active();
    m_linkValuesRead = m_linkValuesKnown ? masterValues() : QVariantList();
}

void DataSet::releaseMasterLink()
{
    // Holds can be nested. The last release alone acts, and it reads once for all master moves
    // made meanwhile, or not at all if the link values came out the same.
    if (m_masterLinkHeld == 0 || --m_masterLinkHeld > 0) return;
    if (Active() && m_master && !linkValuesUnchanged()) masterChanged();
}

bool DataSet::linkValuesUnchanged() const
{
    // Unknown values count as changed, so a detail last read without an active master is read
    // again.
    return m_linkValuesKnown && m_master && m_master->Active() && masterValues() == m_linkValuesRead;
}

QVariantList DataSet::masterValues() const
{
    QVariantList out;
    for (const QString& f : m_masterFields) {
        Field* mf = (m_master && m_master->Active()) ? m_master->FindField(f) : nullptr;
        // A missing field or a closed master gives a null in its place, which keeps the values
        // lined up with m_detailFields.
        out << (mf ? mf->value() : QVariant());
    }
    return out;
}

void DataSet::addListener(DataSetListener* l)
{
    // Adding a listener twice has no effect, so it is told once per event and one removal is
    // enough.
    if (l && std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) {
        m_listeners.push_back(l);
        l->m_sources.push_back(this);
    }
}

void DataSet::removeListener(DataSetListener* l)
{
    if (l && std::erase(m_listeners, l) > 0) std::erase(l->m_sources, this);
}

void DataSet::EnableControls()
{
    // Surplus calls are ignored. After two disables, the first enable only lowers the count, and
    // the second sends what was held back as one DataChanged and one Scrolled.
    if (m_controlsDisabled == 0) return;
    // Nothing happened meanwhile (a scan that reads the rows without moving):
    // the controls and the details stay as they are.
    if (--m_controlsDisabled == 0 && std::exchange(m_eventsHeldBack, false)) {
        notify(DataSetEvent::DataChanged);
        notify(DataSetEvent::Scrolled);
    }
}

void DataSet::notifyListeners(DataSetEvent ev, const Field* field)
{
    // A copy: a listener may come or go while the others are told. Held on
    // the stack for the usual few, as every assignment of a field comes here.
    const QVarLengthArray<DataSetListener*, 8> listeners(m_listeners.begin(), m_listeners.end());
    for (DataSetListener* l : listeners) l->dataSetEvent(*this, ev, field);
}

// --- client-side order ----------------------------------------------------------------

namespace {
int compareValues(const QVariant& a, const QVariant& b)
{
    // Nulls come before all values. With only a null the difference is 0 - 1 and the result -1,
    // with only b null it is 1, and two nulls give 0 and count as equal.
    if (a.isNull() || b.isNull()) return int(b.isNull()) - int(a.isNull()) == 0 ? 0 : (a.isNull() ? -1 : 1);
    // The type of a decides how both are compared, which fits here because both values come from
    // the same field.
    const int id = a.typeId();
    if (id == qMetaTypeId<kh::Currency>()) {
        const auto x = a.value<kh::Currency>(), y = b.value<kh::Currency>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    switch (id) {
    case QMetaType::QString: return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    case QMetaType::LongLong:
    case QMetaType::Bool: return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
    case QMetaType::Double: return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    case QMetaType::QDate: return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    case QMetaType::QDateTime: return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    case QMetaType::QTime: return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    default: return QString::compare(a.toString(), b.toString());
    }
}
} // namespace

void DataSet::sortBy(const QString& field, bool ascending)
{
    checkActive();
    CheckBrowseMode();
    fetchAll();
    const int f = FieldByName(field).index();
    // The values are fetched once before sorting. The cache holds calculated values for one row
    // only, so reading them in the comparison would run the handler over and over.
    std::vector<QVariant> keys(static_cast<size_t>(m_rowCount));
    for (int r = 0; r < m_rowCount; ++r) keys[size_t(r)] = valueAt(r, f);
    std::vector<int> order(static_cast<size_t>(m_rowCount));
    std::iota(order.begin(), order.end(), 0);
    // Equal values keep their order in both directions, as ties compare as neither less nor
    // greater. Sorting by name and then by city therefore leaves the names in order within each
    // city.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = compareValues(keys[size_t(x)], keys[size_t(y)]);
        return ascending ? c < 0 : c > 0;
    });
    int newCur = -1;
    // order[i] is the old number of the row that moves to place i. With the order 2, 0, 1 and the
    // cursor on old row 0, the cursor moves to row 1 and so stays on the same record.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == m_cur) newCur = int(i);
    m_rows.permute(order);
    rowsChanged();
    m_cur = newCur;
    syncCurrent();
    m_calcRow = -1;
    notify(DataSetEvent::DataChanged);
}

bool DataSet::adoptRowOrder(const detail::RowStore& probe, const std::vector<int>& checkFields)
{
    using detail::RowStore;
    // Brings the stored rows into the order of probe, whose rows hold the identity followed by the
    // checked fields. Nothing is changed until every row has been matched, so a result of false
    // leaves the dataset as it was.
    if (!Active() || m_state != DataSetState::Browse || !m_allFetched || m_filtered || probe.rows() != m_rowCount)
        return false;
    const int idWidth = m_keyCells > 0 ? m_keyCells : int(m_identityFields.size());
    if (idWidth == 0 || probe.stride() != idWidth + int(checkFields.size()))
        return false;
    std::vector<int> columns;   // the store's cells the probe's columns stand for
    // Without key cells the data fields begin at cell 0, so an identity field's number is its cell
    // number as well.
    for (int k = 0; k < idWidth; ++k) columns.push_back(m_keyCells > 0 ? k : m_identityFields[size_t(k)]);
    for (int f : checkFields) columns.push_back(m_keyCells + f);

    // The stored rows are found by a 64-bit fingerprint of their identity in
    // an open table of twice their count, and compared by a second one of
    // the identity's other values and the checked fields. The fingerprints
    // are taken in one pass over the rows as they sit in memory; the lookups
    // touch only the table, not the rows spread over many megabytes.
    struct Place
    {
        quint64 id = 0;
        quint64 rest = 0;
        int row = -1;   // -1: free
        bool taken = false;
    };
    auto cellPrint = [](const RowStore& s, const detail::Cell& c, quint64 seed) {
        quint64 h = (quint64(RowStore::hashValue(s, c)) ^ seed) + c.meta;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    };
    auto restPrint = [&](const RowStore& s, const detail::Cell* row, const std::vector<int>& cols) {
        quint64 h = 0x9e3779b97f4a7c15ULL;
        // Starts at 1 because the first identity value has a fingerprint of its own. The position
        // goes into the seed, so the same values in swapped columns give a different result.
        for (size_t c = 1; c < cols.size(); ++c) h = cellPrint(s, row[cols[c]], h * 31 + c);
        return h;
    };
    std::vector<int> probeColumns(columns.size());
    std::iota(probeColumns.begin(), probeColumns.end(), 0);
    size_t capacity = 16;
    while (capacity < size_t(m_rowCount) * 2) capacity *= 2;
    // The capacity is a power of two, so the mask does the work of a remainder. For 100 rows it
    // grows from 16 to 256; at least half the places stay free, which is what ends the searches
    // for a free place below.
    const size_t mask = capacity - 1;
    std::vector<Place> places(capacity);
    for (int r : m_rows.rowsInMemoryOrder()) {
        const detail::Cell* row = m_rows.row(r);
        const detail::Cell& id = row[columns[0]];
        // A row without its first identity value cannot be told from others, so the order is not
        // adopted.
        if (id.kind() == detail::Cell::Null) return false;
        const quint64 h = cellPrint(m_rows, id, 0);
        size_t at = size_t(h) & mask;
        while (places[at].row >= 0) at = (at + 1) & mask;
        places[at] = {h, restPrint(m_rows, row, columns), r, false};
    }
    std::vector<int> order(static_cast<size_t>(m_rowCount));
    for (int i = 0; i < m_rowCount; ++i) {
        const detail::Cell* p = probe.row(i);
        const quint64 h = cellPrint(probe, p[0], 0);
        Place* found = nullptr;
        for (size_t at = size_t(h) & mask; places[at].row >= 0; at = (at + 1) & mask) {
            if (places[at].id == h && !places[at].taken) {
                found = &places[at];
                break;
            }
        }
        // A row that is new, gone or changed in a checked field ends the attempt. Since both sides
        // have equally many rows and each stored row is used once, getting through the loop means
        // that each row has its partner.
        if (!found || found->rest != restPrint(probe, p, probeColumns)) return false;
        order[size_t(i)] = found->row;
        found->taken = true;   // a second probe row of the same identity finds none
    }
    int newCur = -1;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == m_cur) newCur = int(i);
    // From here on the dataset changes. Lookups and the calculated values refer to old row numbers
    // and are dropped, and the cursor stays on the same record.
    m_rows.permute(order);
    rowsChanged();
    m_cur = newCur;
    m_calcRow = -1;
    syncCurrent();
    m_bof = m_cur <= 0;
    m_eof = m_rowCount == 0;
    notify(DataSetEvent::DataChanged);
    return true;
}

} // namespace kh::db
