#pragma once
// A grid model in which only the named columns are editable, and a typed
// value is not posted into the shown dataset but handed to the caller's
// routine (the settlement posts purchase lines through the purchase module
// and order rows with their own tag, then shows them anew).

#include "core/db/DataSetModel.h"

#include <QSet>

#include <functional>

namespace kh {

class RoutedEditModel : public kh::db::DataSetModel
{
    Q_OBJECT
public:
    using Post = std::function<void(const QString& field, const QVariant& value)>;
    RoutedEditModel(kh::db::DataSet& ds, QStringList editable, Post post, QObject* parent = nullptr);

    void setLocked(bool locked) { m_locked = locked; }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString fieldOf(const QModelIndex& index) const;

    QStringList m_editable;
    Post m_post;
    bool m_locked = false;
};

} // namespace kh
