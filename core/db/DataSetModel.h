#pragma once
// A table model over any dataset, for grids. Reads rows without moving the
// dataset's cursor, fetches more rows as the view scrolls, writes edits through
// Edit/Post of the dataset, and sorts on a column. A model may outlive its
// dataset: from then on it shows and changes nothing.

#include "core/db/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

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
    int fieldIndexOfColumn(int column) const;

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
    void dataSetEvent(DataSet& ds, DataSetEvent event, const Field* field) override;
    void dataSetDestroyed(DataSet& ds) override;
    void rebuildColumns();

    DataSet* m_ds;   // null once the dataset is destroyed
    QStringList m_wanted;
    QHash<QString, QString> m_titles;
    std::vector<int> m_columns;   // field index per column
    int m_rows = 0;
    bool m_readOnly = false;
    bool m_ignoreEvents = false;
};

} // namespace kh::db
