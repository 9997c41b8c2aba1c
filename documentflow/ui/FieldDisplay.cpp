/*
 * Shows a field of a dataset's current record in a widget that listens to the dataset. Each event
 * leads to a full refresh, which looks the field up by name again instead of keeping a pointer to
 * it. Without a record or field the widgets fall back to an empty text or an unchecked box.
 */
#include "documentflow/ui/FieldDisplay.h"

#include "core/db/Field.h"

namespace kh {

namespace {

// The field of the current record; null when there is none to show.
kh::db::Field* currentField(kh::db::DataSet& ds, const QString& name)
{
    kh::db::Field* f = ds.Active() ? ds.FindField(name) : nullptr;
    // A record being inserted into an empty dataset counts as current, hence the test for editing
    // before the one for emptiness.
    return f && (ds.isEditing() || !ds.IsEmpty()) ? f : nullptr;
}

} // namespace

FieldDisplay::FieldDisplay(kh::db::DataSet& ds, const QString& field, QWidget* parent)
    : QLineEdit(parent)
    , m_ds(ds)
    , m_field(field)
{
    // A default name; callers may replace it after construction.
    setObjectName(QStringLiteral("DBE_") + field);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    m_ds.addListener(this);
    refresh();
}

FieldDisplay::~FieldDisplay()
{
    // Signs off while the widget is still whole, since an event would call refresh on it.
    stopListening();
}

void FieldDisplay::refresh()
{
    kh::db::Field* f = currentField(m_ds, m_field);
    setText(f ? kh::db::displayString(f->value(), f->displayFormat()) : QString());
}

void FieldDisplay::dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent, const kh::db::Field*)
{
    refresh();
}

FieldCheckDisplay::FieldCheckDisplay(kh::db::DataSet& ds, const QString& field, const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
    , m_ds(ds)
    , m_field(field)
{
    setObjectName(QStringLiteral("DBC_") + field);
    checkBoxNurAnzeige(this);
    m_ds.addListener(this);
    refresh();
}

FieldCheckDisplay::~FieldCheckDisplay()
{
    stopListening();
}

void FieldCheckDisplay::refresh()
{
    kh::db::Field* f = currentField(m_ds, m_field);
    // A null field shows as unchecked, the same as false.
    setChecked(f && !f->isNull() && f->asBoolean());
}

void FieldCheckDisplay::dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent, const kh::db::Field*)
{
    refresh();
}

void checkBoxNurAnzeige(QCheckBox* box)
{
    // Blocking focus and mouse instead of disabling the box keeps it from being greyed out.
    box->setFocusPolicy(Qt::NoFocus);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace kh
