#include "core/ui/DataBinder.h"

#include "core/db/DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

namespace kh {

using kh::db::DataSetEvent;

DataBinder::DataBinder(kh::db::DataSet& ds, QObject* parent) : QObject(parent), m_ds(&ds) { m_ds->addListener(this); }

DataBinder::~DataBinder() = default;

void DataBinder::dataSetDestroyed(kh::db::DataSet&)
{
    // The controls keep what they show: they are usually going with the
    // window whose member the dataset was.
    m_ds = nullptr;
}

void DataBinder::add(QWidget* w, Kind kind, const QString& field)
{
    m_bindings.push_back({w, kind, field, false, false, QVariant()});
    show(m_bindings.back());
}

void DataBinder::bind(QLineEdit* edit, const QString& field)
{
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& t) { write(edit, t); });
    // While typing the control keeps the text as typed ("12," on the way to
    // "12,5"); leaving it shows the stored value.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        for (Binding& b : m_bindings)
            if (b.widget == edit) {
                b.typed = false;
                show(b);
            }
    });
    // Getting and losing the focus switches between the plain and the formatted text.
    edit->installEventFilter(this);
    add(edit, Kind::LineEdit, field);
}

void DataBinder::bind(QComboBox* combo, const QString& field)
{
    connect(combo, &QComboBox::activated, this, [this, combo](int i) {
        write(combo, combo->itemData(i).isValid() ? combo->itemData(i) : QVariant(combo->itemText(i)));
    });
    if (combo->isEditable())
        connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& t) {
            if (!m_showing && combo->findText(t) < 0) write(combo, t);
        });
    add(combo, Kind::Combo, field);
}

void DataBinder::bind(QCheckBox* box, const QString& field)
{
    connect(box, &QCheckBox::toggled, this, [this, box](bool on) { write(box, on); });
    add(box, Kind::Check, field);
}

void DataBinder::bind(QDateEdit* edit, const QString& field)
{
    if (edit->specialValueText().isEmpty()) edit->setSpecialValueText(QStringLiteral(" "));
    connect(edit, &QDateEdit::dateChanged, this, [this, edit](const QDate& d) {
        write(edit, d == edit->minimumDate() ? QVariant() : QVariant(d));
    });
    // Keys reach the edit or, with the focus inside it, its line edit.
    edit->installEventFilter(this);
    if (QLineEdit* inner = edit->findChild<QLineEdit*>())
        inner->installEventFilter(this);
    add(edit, Kind::Date, field);
}

bool DataBinder::dateKey(QObject* watched, const QKeyEvent* key)
{
    auto* edit = qobject_cast<QDateEdit*>(watched);
    if (!edit && watched)
        edit = qobject_cast<QDateEdit*>(watched->parent());
    const QString text = key->text();
    if (!edit || edit->isReadOnly() || text.size() != 1)
        return false;
    // An empty date shows a blank text without sections: typed digits would
    // pile up there and never become a date.
    if (edit->date() == edit->minimumDate() && text.at(0).isDigit()) {
        {
            const QSignalBlocker block(edit);
            edit->setDate(QDate::currentDate());
        }
        edit->setSelectedSection(QDateTimeEdit::DaySection);
        return false;
    }
    // A click leaves the cursor in the date without a selected part: a digit
    // the part cannot take beside its own would be refused and the clerk's
    // typing lost. The date is typed over from its day, as after Tab.
    if (text.at(0).isDigit()) {
        if (QLineEdit* inner = edit->findChild<QLineEdit*>(); inner && !inner->hasSelectedText()) {
            const int pos = inner->cursorPosition();
            QString probe = inner->text();
            probe.insert(pos, text);
            int probePos = pos + 1;
            const QValidator* check = inner->validator();
            if (check && check->validate(probe, probePos) == QValidator::Invalid)
                edit->setSelectedSection(QDateTimeEdit::DaySection);
        }
        return false;
    }
    // A full day or month moves on to the next part by itself; the dot the
    // clerk types after it must not skip that part too.
    if (!text.at(0).isDigit() && !text.at(0).isLetter()) {
        if (const QLineEdit* inner = edit->findChild<QLineEdit*>()) {
            const int pos = inner->hasSelectedText() ? inner->selectionStart() : inner->cursorPosition();
            if (pos > 0 && pos < inner->text().size() && inner->text().at(pos - 1) == text.at(0))
                return true;
        }
    }
    return false;
}

void DataBinder::bind(QPlainTextEdit* edit, const QString& field)
{
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { write(edit, edit->toPlainText()); });
    add(edit, Kind::Text, field);
}

bool DataBinder::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && dateKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    // A context menu of the edit takes the focus for a moment: the text stays.
    // A line edit being destroyed loses the focus when it is a plain QWidget
    // already: nothing to show in it then.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut)
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && qobject_cast<QLineEdit*>(watched)) {
        for (Binding& b : m_bindings)
            if (b.widget == watched && b.kind == Kind::LineEdit) {
                b.typed = false;
                show(b);
            }
    }
    return QObject::eventFilter(watched, event);
}

void DataBinder::refresh()
{
    for (const Binding& b : m_bindings)
        if (b.widget != m_writing) show(b);
}

void DataBinder::show(const Binding& b)
{
    if (!b.widget || !m_ds) return;
    kh::db::Field* f = m_ds->Active() ? m_ds->FindField(b.field) : nullptr;
    const QVariant v = f ? f->value() : QVariant();
    const bool editable = f && m_ds->canModify() && !f->isReadOnly();
    m_showing = true;
    const QSignalBlocker block(b.widget);
    switch (b.kind) {
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        const bool focused = e->hasFocus();
        // "2,50" typed is still 2.5: shown back as "2,5" the clerk's text would
        // change under the cursor.
        const bool keepTyped = focused && b.typed && f && v == b.typedValue;
        QString text;
        if (f && (focused || f->displayFormat().isEmpty())) text = f->asString();
        else if (f && !f->isNull()) text = kh::db::displayString(v, f->displayFormat());
        if (!keepTyped && e->text() != text) e->setText(text);
        e->setReadOnly(!editable || b.locked);
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(b.widget.data());
        int i = v.isNull() ? -1 : c->findData(v);
        if (i < 0 && !v.isNull()) i = c->findText(kh::db::displayString(v));
        if (i >= 0 || !c->isEditable()) c->setCurrentIndex(i);
        else c->setEditText(kh::db::displayString(v));
        break;
    }
    case Kind::Check: static_cast<QCheckBox*>(b.widget.data())->setChecked(f && f->asBoolean()); break;
    case Kind::Date: {
        auto* d = static_cast<QDateEdit*>(b.widget.data());
        d->setDate(f && !f->isNull() ? f->asDate() : d->minimumDate());
        break;
    }
    case Kind::Text: {
        auto* t = static_cast<QPlainTextEdit*>(b.widget.data());
        const QString text = f ? f->asString() : QString();
        if (t->toPlainText() != text) t->setPlainText(text);
        t->setReadOnly(!editable || b.locked);
        break;
    }
    }
    const bool sperrbar = b.kind != Kind::LineEdit && b.kind != Kind::Text;
    b.widget->setEnabled(f != nullptr && !(b.locked && sperrbar));
    m_showing = false;
}

void DataBinder::setLocked(QWidget* control, bool locked)
{
    for (Binding& b : m_bindings)
        if (b.widget == control) {
            b.locked = locked;
            show(b);
        }
}

void DataBinder::write(QWidget* w, const QVariant& value)
{
    if (m_showing || !m_ds) return;
    for (Binding& b : m_bindings) {
        if (b.widget != w) continue;
        // Slots must not let exceptions through: failures are reported and the
        // control shows the stored value again.
        try {
            if (!m_ds->Active()) return;
            if (!m_ds->isEditing() && !m_autoEdit) {
                b.typed = false;
                show(b);
                return;
            }
            m_writing = w;
            try {
                if (!m_ds->isEditing()) m_ds->Edit();
                kh::db::Field& f = m_ds->FieldByName(b.field);
                f.setValue(value);
                if (b.kind == Kind::LineEdit) {
                    b.typed = true;
                    b.typedValue = f.value();
                }
            } catch (...) {
                m_writing = nullptr;
                throw;
            }
            m_writing = nullptr;
        } catch (const kh::db::DbError& e) {
            m_writing = nullptr;
            b.typed = false;
            emit writeFailed(e.text());
            show(b);
        } catch (const kh::db::Abort&) {
            m_writing = nullptr;
            b.typed = false;
            show(b);
        }
        return;
    }
}

void DataBinder::dataSetEvent(kh::db::DataSet&, DataSetEvent event, const kh::db::Field* field)
{
    if (event == DataSetEvent::FieldChanged && field) {
        // The control being typed in keeps what was typed: shown back as the
        // field formats it, "1," would become "1,00" and the next key land behind it.
        for (const Binding& b : m_bindings)
            if (b.widget != m_writing && b.field.compare(field->name(), Qt::CaseInsensitive) == 0) show(b);
        return;
    }
    for (const Binding& b : m_bindings)
        if (b.widget != m_writing) show(b);
}

} // namespace kh
