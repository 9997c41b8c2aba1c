#pragma once
// The overview grid's rows with its coloured titles: purchase columns white
// on purple, sales columns white on blue, revenue columns on silver.

#include "core/db/DataSetModel.h"

#include <QColor>
#include <optional>

namespace kh::statistikpaket {

struct TitleColours
{
    std::optional<QColor> text;
    QColor background;
};

// The colours of an overview column's title by its field name (EK…, VK…,
// ER…); nullopt for the period columns.
std::optional<TitleColours> firmTitleColours(const QString& fieldName);

class FirmTitleModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

} // namespace kh::statistikpaket
