#pragma once
// A report pipeline's source over a dataset of the database layer: the
// report reads the dataset's records and field values. Whether it reads all
// records or only the current one is the pipeline's range; reading all
// records moves the dataset, as printing a list from a grid does.

#include "core/report/DataPipeline.h"

namespace kh::db { class DataSet; }

namespace kh::report {

class DataSetSource : public DataSource
{
public:
    // The dataset is not owned and must outlive the source.
    explicit DataSetSource(kh::db::DataSet& dataSet);

    bool first() override;
    bool next() override;
    bool eof() const override;
    QStringList fieldNames() const override;
    QVariant value(const QString& field) const override;

private:
    kh::db::DataSet& m_ds;
};

} // namespace kh::report
