#pragma once
// The dataset: an ordered set of rows with a cursor, a current record with
// typed fields, editing states and events. Table, Query, StoredProc and
// MemTable are the concrete kinds.
//
// Behaviour the data modules rely on:
//  - Navigation never re-runs the statement; rows are read as the cursor
//    reaches them (RecordCount and Last read the rest).
//  - Each Post and Delete is written at once. The before- and after-handlers
//    and the write run in one transaction; posts from inside a handler join it
//    (as a savepoint). An exception anywhere rolls the whole post back and the
//    dataset keeps its edit or insert state.
//  - Edit takes a record lock that other connections (other programs, other
//    computers) respect: a second Edit of the same row fails at once with
//    ErrorCode::RecordLocked (5035). Post, Cancel and Close release it.
//  - Update and Delete hit exactly the current row, also in tables without a
//    unique key.
//  - Handlers throw kh::db::Abort to stop an insert, post or delete silently.

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/DbTypes.h"
#include "core/db/Field.h"
#include "core/db/RowLookup.h"
#include "core/db/RowStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kh::db {

class Connection;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class ErrorAction { Fail, Abort, Retry };

namespace LocateOption {
constexpr int CaseInsensitive = 1;
constexpr int PartialKey = 2;   // string fields: the field starts with the value
} // namespace LocateOption

enum class DataSetEvent {
    Opened,
    Closed,
    StateChanged,
    Scrolled,       // current row changed
    FieldChanged,   // a field of the current record was set (field given)
    RecordChanged,  // current row's stored values changed (post, refresh of one row)
    DataChanged,    // rows inserted, deleted, re-read or re-sorted
};

// Listens to any number of datasets. Either side may go first: a listener
// leaves every dataset it still listens to when it is destroyed, and a dataset
// that is destroyed leaves its listeners and tells them (dataSetDestroyed), so
// that windows may declare their datasets, binders and grids in any order.
class DataSetListener
{
public:
    DataSetListener() = default;
    DataSetListener(const DataSetListener&) = delete;
    DataSetListener& operator=(const DataSetListener&) = delete;
    virtual ~DataSetListener();
    virtual void dataSetEvent(DataSet& ds, DataSetEvent event, const Field* field) = 0;
    // The dataset is being destroyed and has already let this listener go:
    // nothing more comes from it, and it must not be used from here on.
    virtual void dataSetDestroyed(DataSet&) {}

protected:
    // Leaves every dataset this listener still listens to; datasets already
    // gone are skipped. A derived destructor calls it first, so that no event
    // reaches the half-destroyed object while its members and children go.
    void stopListening();

private:
    friend class DataSet;
    std::vector<DataSet*> m_sources;
};

// Identity of a stored row (rowid on SQLite; ctid and xmin on PostgreSQL).
struct RowKey
{
    QVariant id;
    QVariant version;
    bool isNull() const { return id.isNull(); }
};

class DataSet
{
public:
    explicit DataSet(Connection* conn);
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // Null once the connection is destroyed; the dataset is closed then and
    // cannot be opened again.
    Connection* connection() const { return m_conn; }
    // Component name, used in messages.
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // --- open and close -------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool on) { on ? Open() : Close(); }
    // Re-reads the rows, keeping the cursor on the same row where it still exists.
    void Refresh();

    // --- navigation -----------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    void MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty();
    int RecordCount();       // fetches all rows; 0 when closed
    int RecNo() const;       // 1-based, 0 when there is no current row
    void setRecNo(int recNo);
    // fields: names separated by ";"; values one per field.
    bool Locate(const QString& fields, const QVariantList& values, int options = 0);
    bool Locate(const QString& field, const QVariant& value, int options = 0);
    // Value of resultField in the first row matching, without moving the cursor; null when none.
    QVariant Lookup(const QString& fields, const QVariantList& values, const QString& resultField);

    // --- fields -----------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    Field& fields(int index) { return *m_fields[size_t(index)]; }
    Field& FieldByName(const QString& name);   // throws DbError FieldNotFound
    Field* FindField(const QString& name);     // nullptr when missing
    // The same for a name given as Latin-1 characters (a literal of the caller's).
    Field& FieldByName(QLatin1StringView name);
    Field* FindField(QLatin1StringView name);
    QStringList fieldNames() const;
    // Calculated fields are declared before Open and filled by OnCalcFields.
    // The display label and format go with the declaration: the fields are
    // built anew on the next Open after a declaration changes.
    void addCalculatedField(const QString& name, FieldType type, int size = 0,
                            const QString& displayLabel = {}, const QString& displayFormat = {});
    // Whether a calculated field of that name (any case) is declared, also before Open.
    bool hasCalculatedField(const QString& name) const;
    // Removes a declared calculated field (closed dataset only); false when none was declared.
    bool removeCalculatedField(const QString& name);
    void setAutoCalcFields(bool on) { m_autoCalc = on; }
    // Calculated fields that depend on something outside the dataset (a
    // column of another dataset) are computed anew: the values kept for the
    // row read last are dropped, and while editing (with automatic
    // calculation on) the record being edited is calculated again at once.
    void refreshCalculatedFields();
    bool autoCalcFields() const { return m_autoCalc; }

    // --- editing ----------------------------------------------------------------
    DataSetState State() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool canModify() const;
    void Edit();
    void Insert();   // new record before the current one
    void Append();   // new record at the end
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // Posts a pending change (or cancels an unmodified one), as navigation does.
    void CheckBrowseMode();

    // --- record locks ahead of a run of edits -------------------------------------
    // Takes the record locks of the next count rows from the current one
    // (fewer at the end), all or none, and reads those rows anew once the
    // locks are held, in one round trip where the engine allows. While the
    // locks are held so, an Edit of one of these rows starts from the row as
    // read under its lock and reads it no more. False, nothing taken, when
    // another user holds one of them. Browse state; one set at a time.
    bool lockRowsAhead(int count);
    // Gives up what lockRowsAhead took: send runs the statement that does so
    // (empty when none is needed) along with its own, as for
    // LockManager::unlockRecordsAlong. Close gives them up as well.
    void releaseRowsAhead(const std::function<void(const QString&)>& send);
    bool rowsLockedAhead() const { return !m_aheadRecords.isEmpty(); }

    // --- filter -------------------------------------------------------------------
    // With Filtered on, only rows for which OnFilterRecord answers true are visible.
    void setFiltered(bool on);
    bool Filtered() const { return m_filtered; }

    // --- master-detail ----------------------------------------------------------
    // The dataset follows master's current row. Tables show the rows whose
    // detailFields equal the master's masterFields; queries take their named
    // parameters from the master's fields of the same names (masterFields empty).
    // A new detail record gets the link values.
    // A master that is destroyed closes (its details show no rows, as for
    // any closed master) and lets its details go: they follow no master from
    // then on.
    void setMasterSource(DataSet* master, const QString& masterFields = {}, const QString& detailFields = {});
    DataSet* masterSource() const { return m_master; }
    // While held, the master's moves and changes leave this detail as it is;
    // at the last release it follows the master once, if the link values
    // moved since its rows were read (a Refresh meanwhile reads for the
    // master's current row). For a step that moves the master and reads the
    // detail itself afterwards: no read of rows that are read again anyway.
    void holdMasterLink() { ++m_masterLinkHeld; }
    void releaseMasterLink();

    // --- display control ----------------------------------------------------------
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }
    void addListener(DataSetListener* l);
    void removeListener(DataSetListener* l);

    // --- events ---------------------------------------------------------------------
    using Handler = std::function<void(DataSet&)>;
    using ErrorHandler = std::function<ErrorAction(DataSet&, const DbError&)>;
    Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Handler BeforeInsert, OnNewRecord, AfterInsert;
    Handler BeforeEdit, AfterEdit;
    Handler BeforePost, AfterPost;
    Handler BeforeCancel, AfterCancel;
    Handler BeforeDelete, AfterDelete;
    Handler BeforeScroll, AfterScroll;
    Handler OnCalcFields;
    std::function<bool(DataSet&)> OnFilterRecord;
    ErrorHandler OnPostError, OnEditError, OnDeleteError;

    // --- row access for grids (no cursor movement, no events) ----------------------
    int fetchedRowCount() const { return m_rowCount; }
    bool allFetched() const { return m_allFetched; }
    bool fetchMore(int rows);    // false when nothing more came
    void fetchAll();
    int currentRow() const { return m_cur; }   // 0-based, -1 when none
    void moveTo(int row);        // like setRecNo(row + 1)
    QVariant valueAt(int row, int field);
    // As valueAt, but while a record is being inserted every fetched row
    // shows as stored: the new record is none of them (valueAt gives its
    // buffer for the row the insert started from).
    QVariant storedValueAt(int row, int field);
    // While inserting: where the new record goes among the fetched rows
    // (fetchedRowCount() when it is appended); -1 otherwise.
    int insertPosition() const
    {
        if (m_state != DataSetState::Insert) return -1;
        return m_insertRow < 0 ? m_rowCount : std::min(m_insertRow, m_rowCount);
    }
    // A data field of the current row as it was read, also while an edit of
    // the row is pending; null while inserting or without a current row.
    QVariant storedValue(const QString& field);
    // Client-side order of the fetched rows (fetches all first).
    void sortBy(const QString& field, bool ascending = true);

    // --- for Field --------------------------------------------------------------------
    QVariant fieldValue(int index) const;
    // Without a copy, for the typed accessors; valid until the dataset moves.
    const QVariant& fieldRef(int index) const;
    // Where fields find the data cells of the current row: set while the
    // dataset browses a row, nullptr otherwise (editing, inserting,
    // calculating or filtering another row, no row). The slot's address
    // stays for the dataset's life; the cells hold until the dataset moves.
    const detail::Cell* const* currentCellsSlot() const { return &m_curCells; }
    const detail::RowStore& rowStore() const { return m_rows; }
    // Changes whenever a row the dataset holds is changed, removed or moved,
    // or the rows are read anew; rows added behind the last one leave it as it
    // is. What was worked out from the first rows at one value still holds for
    // them while the value stays. Values are never reused, by no dataset.
    quint64 rowsRevision() const { return m_rowsRevision; }
    // Reads the rest of the rows (the connection asks before it runs another
    // statement on SQLite, see Connection).
    void drainCursor();
    void setFieldValue(int index, const QVariant& value);

protected:
    struct SourceColumn
    {
        QString name;
        FieldType type = FieldType::Unknown;
        int size = 0;
        int decimals = 0;
        bool autoIncrement = false;
        bool readOnly = false;
        QVariant defaultValue;
    };

    // What a kind of dataset provides.
    virtual void openSource(std::vector<SourceColumn>& columns) = 0;  // run the statement, describe its columns
    virtual bool fetchSourceRow(QVariant* values, RowKey& key) = 0;   // next row; false at the end
    // Next row straight into the store: row holds rowKeyCells() identity cells, then the data fields.
    virtual bool fetchSourceRowInto(detail::RowStore& store, detail::Cell* row);
    // Cells a row identity takes in the store (0: rows read without their
    // identity, found again by identityFields, which must be a key of the
    // source; 1: id only; 2: id and version). A row without identity cells
    // gets its identity from rereadRow when it goes into edit or is deleted.
    void setRowIdentityFields(std::vector<int> identityFields) { m_identityFields = std::move(identityFields); }
    void setRowKeyCells(int n)
    {
        m_keyCells = n;
        m_curCells = nullptr;   // a new layout: the rows are read anew
    }
    int rowKeyCells() const { return m_keyCells; }
    virtual void closeSource() = 0;
    // Ends the statement before the rows are read anew; what an open dataset
    // holds beside it (a table's share of its table) stays until closeSource.
    virtual void closeCursor() { closeSource(); }
    virtual bool sourceEditable() const { return false; }
    // Rows that no edit can ever start from (a procedure's result): no stamp
    // is taken when they are read.
    virtual bool rowsNeverEdited() const { return false; }
    // Writes; values hold every data field (in/out: the stored row comes back).
    virtual void writeInsert(std::vector<QVariant>& values, const std::vector<bool>& assigned, RowKey& key);
    virtual void writeUpdate(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key);
    virtual void writeDelete(const RowKey& key);
    // Re-reads one stored row; false when it is gone or changed.
    virtual bool rereadRow(std::vector<QVariant>& values, RowKey& key);
    // rereadRow for several rows; found[i]: row i is still there. By
    // default one row after the other.
    virtual void rereadRows(std::vector<std::vector<QVariant>>& rows, std::vector<RowKey>& keys, std::vector<bool>& found);
    // Table whose record locks an edit takes; empty for none.
    virtual QString lockTable() const { return {}; }
    // Name of a row's record lock (same for every user looking at that row).
    virtual QString rowLockKey(const QVariant* values, const RowKey& key) const;
    // Master changed: re-open with new link values (default: Refresh).
    virtual void masterChanged();
    // Called once the fields exist, before AfterOpen.
    virtual void fieldsCreated() {}

    // Link values for detail datasets.
    QStringList masterFieldList() const { return m_masterFields; }
    QStringList detailFieldList() const { return m_detailFields; }
    QVariantList masterValues() const;
    bool masterInactive() const;
    // The master's link values the rows were read for; whether they still hold.
    void rememberLinkValues();
    bool linkValuesUnchanged() const;

    // Puts the fetched rows into the order of probe's rows, each holding a
    // stored row's identity (its identity cells, or its identity fields when
    // rows have none) followed by the values of checkFields. Returns false,
    // changing nothing, unless all rows are fetched, none is filtered out and
    // every fetched row appears exactly once with equal identity and values:
    // then only a fresh read gives the right rows.
    bool adoptRowOrder(const detail::RowStore& probe, const std::vector<int>& checkFields);

    int dataFieldCount() const { return m_dataFieldCount; }
    // Inline: scrolling notifies on every row, mostly with nobody listening.
    void notify(DataSetEvent ev, const Field* field = nullptr)
    {
        if (m_controlsDisabled > 0) m_eventsHeldBack = true;
        else if (!m_listeners.empty()) notifyListeners(ev, field);
    }
    [[noreturn]] void fail(int code, const QString& message) const;

    Connection* m_conn;

private:
    friend class Connection;
    friend class DataSetListener;
    friend class DataSetMasterLink;
    // The connection is being destroyed: closes the dataset while the
    // connection still exists, then lets it go for good.
    void connectionGone();
    void checkActive() const;
    void notifyListeners(DataSetEvent ev, const Field* field);
    // Points m_curCells at the current row, or clears it; after every change
    // of state, current row, context row or the rows themselves.
    void syncCurrent()
    {
        m_curCells = (m_state == DataSetState::Browse && m_ctxRow == -2 && m_cur >= 0 && m_cur < m_rowCount
                      && m_cur < m_rows.rows())
            ? m_rows.row(m_cur) + m_keyCells
            : nullptr;
    }
    void createFields(const std::vector<SourceColumn>& cols);
    bool fetchOne();
    bool acceptRow(int row);
    void setCurrent(int row, bool fireScroll);
    void doPost();
    void doDelete();
    void doEdit();
    void startInsert(bool append);
    void releaseLock();
    void calcRow(int row);
    // The edit buffer's calculated fields are worked out when one of them is
    // next read, not at every assignment: a series of assignments costs one
    // calculation.
    void calcBuffer();
    void runDueCalc();
    bool calculatesAutomatically() const;
    void reloadRows(bool keepPosition);
    QVariant cellValue(int row, int field) const { return m_rows.value(row, m_keyCells + field); }
    std::vector<QVariant> rowValues(int row) const;
    RowKey rowKey(int row) const;
    // What finds a row again after the rows are read anew; empty: nothing does.
    QVariantList rowIdentity(int row) const;
    void setRowKey(int row, const RowKey& key);
    void setRow(int row, const std::vector<QVariant>& values, const RowKey& key);
    // setRow for a row the dataset holds: the lookups of fields whose value
    // the row keeps stay.
    void rewriteRow(int row, const std::vector<QVariant>& values, const RowKey& key);
    int findRow(const std::vector<int>& fieldIdx, const QVariantList& values, int options);
    void insertRowAt(int row, const std::vector<QVariant>& values, const RowKey& key);
    void removeRowAt(int row);
    void rowsChanged();

    QString m_name;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex;      // exact names and upper-case keys
    // Literal names found before, by where their characters lie: the same
    // literal given again is compared with the copy kept, not hashed.
    // Emptied whenever m_fieldIndex is built anew, and when it grows large.
    struct FoundField
    {
        QString name;                       // a copy of its own
        int index = -1;
    };
    struct FoundLatin1Field
    {
        QByteArray name;                    // a copy of its own
        int index = -1;
    };
    QHash<const QChar*, FoundField> m_found;
    QHash<const char*, FoundLatin1Field> m_foundLatin1;
    int indexOfName(const QString& name) const;   // -1 when missing
    void forgetFound();
    struct CalcFieldDef
    {
        QString name;
        FieldType type = FieldType::Unknown;
        int size = 0;
        QString label;
        QString displayFormat;
    };
    std::vector<CalcFieldDef> m_calcDefs;
    int m_dataFieldCount = 0;
    std::vector<QVariant> m_defaults;      // per data field, for new records

    detail::RowStore m_rows;               // fetched rows: identity, then dataFieldCount cells
    int m_keyCells = 1;
    std::vector<int> m_identityFields;     // data fields that find a row again when m_keyCells is 0
    RowKey m_editKey;                      // identity and version of the row being edited
    std::vector<QVariant> m_fetchBuf;      // rows of sources that deliver QVariants
    int m_rowCount = 0;
    bool m_allFetched = true;

    DataSetState m_state = DataSetState::Inactive;
    int m_cur = -1;
    const detail::Cell* m_curCells = nullptr;   // see currentCellsSlot
    bool m_eof = true;
    bool m_bof = true;
    int m_calcRow = -1;                    // row whose calculated values m_calc holds
    int m_ctxRow = -2;                     // valueAt: row read by fields while calculating (-2: current)
    std::vector<QVariant> m_calc;
    bool m_autoCalc = true;

    std::vector<QVariant> m_buf;           // edit buffer (all fields)
    std::vector<bool> m_assigned;
    bool m_modified = false;
    int m_insertRow = -1;                  // where an inserted record goes
    int m_beforeInsertRow = -1;
    QString m_lockKey;
    // Taken before the rows were read and moved on by this dataset's own
    // writes: while the database still carries it, the fetched rows are
    // what is stored and an edit need not read its row again.
    std::optional<Connection::ChangeStamp> m_readStamp;
    QVariantList m_linkValuesRead;
    bool m_linkValuesKnown = false;
    int m_masterLinkHeld = 0;
    // Moves the stamp over the one row this dataset just wrote.
    void stampOwnWrite();
    // One row as stored, by its identity: read again under its lock or
    // written with its read-back by this dataset, and the stamp of its table
    // right before. While the table still carries the stamp, an edit of the
    // row starts from what the dataset holds.
    struct HeldRow
    {
        RowKey key;
        Connection::TableStamp stamp;
    };
    std::optional<HeldRow> m_heldRow;
    // The table's stamp now when the row is held under it, else empty.
    std::optional<Connection::TableStamp> heldStamp(const QString& table, const RowKey& key);
    // Taken by lockRowsAhead: the records, and the identity each row read
    // under its lock has now (by lock key). A row's entry goes when a post
    // of it fails: what is stored is then read again.
    QList<QPair<QString, QString>> m_aheadRecords;
    QHash<QString, RowKey> m_readUnderLock;
    qint64 m_rollbacksAtLock = 0;   // a rollback since may have undone a post of such a row

    bool m_filtered = false;
    DataSet* m_master = nullptr;
    QStringList m_masterFields;
    QStringList m_detailFields;
    std::unique_ptr<DataSetListener> m_masterLink;
    std::vector<DataSetListener*> m_listeners;
    quint64 m_rowsRevision = 0;
    // Where the fetched rows hold a value, by field: built at the second
    // locate on a field at the same rows (one locate scans no worse), taken
    // on over rows fetched or appended since, dropped whenever a row changes
    // (a field's own lookup stays when the row keeps the field's value),
    // goes, moves or the rows are read anew.
    std::vector<detail::RowLookup> m_lookups;
    int m_scannedField = -1;
    quint64 m_scannedRevision = 0;
    // The lookup of a data field, taken over every fetched row; nullptr
    // while a scan is still the cheaper way.
    detail::RowLookup* rowLookup(int field, detail::RowLookup::Compare compare);
    int m_controlsDisabled = 0;
    // An event fell while controls were disabled: EnableControls tells the listeners.
    bool m_eventsHeldBack = false;
    bool m_inCalc = false;
    bool m_calcDue = false;                // the edit buffer's calculated fields wait for calcBuffer's run
    QVariant m_scratch;
    bool m_fetching = false;
    bool m_connectionGone = false;
};

// Runs a series of assignments to the record being edited with the calculated
// fields computed once afterwards instead of after each assignment. The
// automatic calculation comes back however the assignments end.
template<class F>
void withCalculationsHeld(DataSet& ds, F&& assign)
{
    const bool autoCalc = ds.autoCalcFields();
    ds.setAutoCalcFields(false);
    try {
        assign();
    } catch (...) {
        ds.setAutoCalcFields(autoCalc);
        // What was assigned before the failure stays, so its calculated
        // fields follow it; the failure itself is what the caller hears of.
        try {
            ds.refreshCalculatedFields();
        } catch (...) {
        }
        throw;
    }
    ds.setAutoCalcFields(autoCalc);
    ds.refreshCalculatedFields();
}

} // namespace kh::db
