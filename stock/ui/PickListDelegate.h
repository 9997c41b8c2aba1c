#pragma once
// Grid cells with a pick list: the editor is a combo box with the entries of
// the column (typing another text stays possible).

#include "core/ui/BetragDelegate.h"

#include <QStringList>

#include <functional>

namespace kh {

class PickListDelegate : public BetragDelegate
{
public:
    PickListDelegate(std::function<QStringList()> entries, QObject* parent, int dropDownRows = 8);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    std::function<QStringList()> m_entries;
    int m_rows;
};

} // namespace kh
