#include "documentflow/ui/FieldDisplay.h"

#include "core/db/Field.h"

namespace kh {

FieldDisplay::FieldDisplay(kh::db::DataSet& ds, const QString& field, QWidget* parent)
    : QLineEdit(parent)
    , m_ds(ds)
    , m_field(field)
{
    setObjectName(QStringLiteral("DBE_") + field);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    m_ds.addListener(this);
    refresh();
}

FieldDisplay::~FieldDisplay()
{
    m_ds.removeListener(this);
}

void FieldDisplay::refresh()
{
    kh::db::Field* f = m_ds.Active() ? m_ds.FindField(m_field) : nullptr;
    const bool hasRow = f && (m_ds.isEditing() || !m_ds.IsEmpty());
    setText(hasRow ? kh::db::displayString(f->value(), f->displayFormat()) : QString());
}

void FieldDisplay::dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent, const kh::db::Field*)
{
    refresh();
}

} // namespace kh
