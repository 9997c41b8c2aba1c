#pragma once
// A read-only grid model over a dataset with the given columns and titles,
// as the stock windows show their lists.

#include <utility>
#include <vector>

class QObject;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh {

kh::db::DataSetModel* columnsModel(kh::db::DataSet& ds, QObject* owner,
                                   const std::vector<std::pair<const char*, const char*>>& columns,
                                   bool readOnly = true);

} // namespace kh
