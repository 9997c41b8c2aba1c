#pragma once
// A table model over any dataset, for grids. Reads rows without moving the
// dataset's cursor, fetches more rows as the view scrolls, writes edits through
// Edit/Post of the dataset, and sorts on a column. A model may outlive its
// dataset: from then on it shows and changes nothing.
//
// While the dataset inserts a record, the new record shows as a row of its
// own where it goes (at the end when appended): typing into that row fills
// the record without posting it, the row stays where it is when the record
// is posted and goes away when it is cancelled. Model rows behind it are
// the dataset's rows one further on (dataSetRow, modelRow).

#include "core/db/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <exception>
#include <functional>

namespace kh::db {

// The item role by which models over datasets give a column's FieldType (as
// int), so that grid editors can treat amounts and decimal numbers alike
// whichever of these models the grid shows.
inline constexpr int FieldTypeRole = Qt::UserRole + 1;

class DataSetModel : public QAbstractTableModel, private DataSetListener
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet& ds, QObject* parent = nullptr);
    ~DataSetModel() override;

    // Only while the dataset exists.
    DataSet& dataSet() const { return *m_ds; }
    // Columns shown, by field name; empty: all fields.
    void setColumns(const QStringList& fieldNames);
    void setColumnTitle(const QString& fieldName, const QString& title);
    void setReadOnly(bool ro) { m_readOnly = ro; }
    // What a cell is given is posted at once. When that post fails (or the
    // record's checks refuse it) the change is cancelled, the stored value
    // stays and the handler hears of the error; without a handler the error
    // is thrown on to the caller of setData.
    using PostFailureHandler = std::function<void(const std::exception& error)>;
    void setPostFailureHandler(PostFailureHandler handler) { m_postFailed = std::move(handler); }
    bool hasPostFailureHandler() const { return bool(m_postFailed); }
    int fieldIndexOfColumn(int column) const;

    // The row of the record being inserted; -1 when none is.
    int newRecordRow() const { return m_insertAt; }
    // The dataset's row a model row shows; -1 for the new record's row.
    int dataSetRow(int modelRow) const;
    // The model row that shows a dataset row.
    int modelRow(int dataSetRow) const;
    // The row of the dataset's current record (the new record's while inserting).
    int currentModelRow() const;

signals:
    // A record being inserted came into view at this row.
    void newRecordShown(int row);

public:

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool writeCell(const QModelIndex& index, const QVariant& value, int field);
    void dataSetEvent(DataSet& ds, DataSetEvent event, const Field* field) override;
    void dataSetDestroyed(DataSet& ds) override;
    void rebuildColumns();
    // Follows the start and the end of an insert.
    void followInsert();
    void rowChanged(int row);

    DataSet* m_ds;   // null once the dataset is destroyed
    QStringList m_wanted;
    QHash<QString, QString> m_titles;
    std::vector<int> m_columns;   // field index per column
    int m_rows = 0;       // shown: the stored rows and the new record's
    int m_insertAt = -1;  // row of the record being inserted
    int m_shownCurrent = -1;   // the cursor's row when it last moved
    bool m_justPosted = false;   // the new record was posted where it stood
    bool m_readOnly = false;
    PostFailureHandler m_postFailed;
    bool m_ignoreEvents = false;
};

} // namespace kh::db
