#pragma once
// The order line grid's model: the stored lines of the order and, while a
// line is being entered, its buffer (a new line shows as an extra last row).
// Typing writes into the line's buffer; the line is posted as a whole when it
// is finished, so the line checks see the complete line.

#include "core/db/DataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace kh {

class OrderLinesModel : public QAbstractTableModel, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    OrderLinesModel(kh::db::DataSet& lines, const QStringList& fields, const QStringList& titles, QObject* parent = nullptr);
    ~OrderLinesModel() override;

    void setReadOnly(bool on);
    bool readOnly() const { return m_readOnly; }
    // The row of the dataset's current record (the buffer row while inserting).
    int currentRow() const;
    const QStringList& fields() const { return m_fields; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    bool isBufferRow(int row) const;
    kh::db::DataSet& m_ds;
    QStringList m_fields;
    QStringList m_titles;
    bool m_readOnly = false;
    bool m_resetting = false;
};

} // namespace kh
