#pragma once
// A read-only line edit that shows one field of a dataset's current record
// and follows the record; it never writes the field.

#include "core/db/DataSet.h"

#include <QLineEdit>

namespace kh {

class FieldDisplay : public QLineEdit, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    FieldDisplay(kh::db::DataSet& ds, const QString& field, QWidget* parent = nullptr);
    ~FieldDisplay() override;
    void refresh();

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    kh::db::DataSet& m_ds;
    QString m_field;
};

} // namespace kh
