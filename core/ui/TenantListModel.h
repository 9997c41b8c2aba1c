#pragma once
// The tenant list MD_MAND as a read-only grid: "Nr.", "Mandantenname",
// "Datenverzeichnis " and "Server"; the tool tip of a row is its hint.

#include <QAbstractTableModel>

namespace kh {

class TenantList;

class TenantListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TenantListModel(TenantList& list, QObject* parent = nullptr);

    // The list changed (opened, posted, deleted, sorted).
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TenantList& m_list;
};

} // namespace kh
