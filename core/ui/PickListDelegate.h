#pragma once
// A grid column with a pick list: its cell editor is a combo box whose list
// drops down the given entries; an entry is picked or any text typed, and
// the text stands in the cell.

#include "core/ui/BetragDelegate.h"

#include <QStringList>

#include <functional>

namespace kh {

class PickListDelegate : public BetragDelegate
{
public:
    PickListDelegate(QStringList entries, QObject* parent);
    // Entries read each time a cell editor opens (lists that change while
    // the window is open); dropDownRows: how many the open list shows.
    PickListDelegate(std::function<QStringList()> entries, QObject* parent, int dropDownRows = 8);

    const QStringList& entries() const { return m_entries; }
    void setEntries(QStringList entries) { m_entries = std::move(entries); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_entries;
    std::function<QStringList()> m_read;
    int m_rows = 10;
};

// The names of "name=value" lines (the text before the first "="; a line
// without one is its own name), in their order.
QStringList namesOfNameValueLines(const QStringList& lines);

} // namespace kh
