#pragma once
// Read-only displays of one field of a dataset's current record that follow
// the record and never write the field: a line edit for values, a check box
// for yes/no fields.

#include "core/db/DataSet.h"

#include <QCheckBox>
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

class FieldCheckDisplay : public QCheckBox, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    FieldCheckDisplay(kh::db::DataSet& ds, const QString& field, const QString& text, QWidget* parent = nullptr);
    ~FieldCheckDisplay() override;
    void refresh();

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    kh::db::DataSet& m_ds;
    QString m_field;
};

// Makes a check box show a state the user cannot change.
void checkBoxNurAnzeige(QCheckBox* box);

} // namespace kh
