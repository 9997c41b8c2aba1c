/*
 * Builds a dataset model owned by the given parent, with fields and titles taken from one list of
 * pairs.
 */
#include "stock/ui/StockGrids.h"

#include "core/db/DataSetModel.h"

namespace kh {

kh::db::DataSetModel* columnsModel(kh::db::DataSet& ds, QObject* owner,
                                   const std::vector<std::pair<const char*, const char*>>& columns, bool readOnly)
{
    auto* m = new kh::db::DataSetModel(ds, owner);
    m->setReadOnly(readOnly);
    QStringList names;
    for (const auto& [f, t] : columns)
        names << QString::fromLatin1(f);
    m->setColumns(names);
    // Titles are read as UTF-8 so that umlauts survive; field names are Latin-1.
    for (const auto& [f, t] : columns)
        m->setColumnTitle(QString::fromLatin1(f), QString::fromUtf8(t));
    return m;
}

} // namespace kh
