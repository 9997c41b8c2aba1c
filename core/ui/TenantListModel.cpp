/*
 * Presents the tenant list to a table view by reading straight from the TenantList, without a copy
 * of its rows. The list does not report changes to the model, so whoever changes it must call
 * refresh. Data paths and row hints come from the dialog rules.
 */
#include "core/ui/TenantListModel.h"

#include "core/app/TenantRegister.h"
#include "core/ui/TenantDialogRules.h"

#include <QColor>

namespace kh {

TenantListModel::TenantListModel(TenantList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
{
}

void TenantListModel::refresh()
{
    // The list has already changed at this point; the empty reset makes the views read it again.
    // They lose their current row by it, so the caller must set it again.
    beginResetModel();
    endResetModel();
}

int TenantListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, and a closed list shows as empty.
    return parent.isValid() || !m_list.isOpen() ? 0 : m_list.count();
}

int TenantListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TenantListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    const TenantRecord& r = m_list.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return r.nr;
        case 1: return r.name;
        case 2: return shownDataPath(r);
        case 3: return int(r.serverTyp);
        default: return {};
        }
    case Qt::TextAlignmentRole:
        return index.column() == 3 ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::ToolTipRole:
        return tenantRowHint(r);
    default:
        return {};
    }
}

QVariant TenantListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char* const titles[] = {"Nr.", "Mandantenname", "Datenverzeichnis ", "Server"};
        return section >= 0 && section < 4 ? QString::fromUtf8(titles[section]) : QVariant();
    }
    if (role == Qt::ForegroundRole && section == 0)
        return QColor(Qt::darkRed);
    return {};
}

} // namespace kh
