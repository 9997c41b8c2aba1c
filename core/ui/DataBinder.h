#pragma once
// Data-aware controls: ties line edits, combo boxes, check boxes, date edits
// and text edits to fields of a dataset. The controls follow the current
// record; typing into a control puts the dataset into edit mode (when
// autoEdit is on) and writes the field. Posting stays with the caller.
// A line edit whose field has a display format (amounts "1.234,50",
// percentages "2,50 %") shows it while it does not have the focus, and the
// plain value to type over while it does; showing never writes the field.
// A binder may outlive its dataset: from then on it shows and writes nothing.

#include "core/db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

class QKeyEvent;

namespace kh {

class DataBinder : public QObject, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    explicit DataBinder(kh::db::DataSet& ds, QObject* parent = nullptr);
    ~DataBinder() override;

    // Only while the dataset exists.
    kh::db::DataSet& dataSet() const { return *m_ds; }

    void bind(QLineEdit* edit, const QString& field);
    // Items with data: the field holds the item's data; otherwise its text.
    void bind(QComboBox* combo, const QString& field);
    void bind(QCheckBox* box, const QString& field);
    // A null date shows as the date edit's minimum date with an empty text;
    // the first digit typed into it starts from today's date, so that the
    // day, month and year can be typed over as dd.MM.yyyy.
    void bind(QDateEdit* edit, const QString& field);
    void bind(QPlainTextEdit* edit, const QString& field);

    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }

    // Shows the current record in every control.
    void refresh();

    // Keeps a bound control read-only (line and text edits) or disabled (the
    // other kinds) whatever its field allows: a window's own rule on top of
    // the field's.
    void setLocked(QWidget* control, bool locked);

signals:
    // A change from a control could not be written (locked record, bad value).
    void writeFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { LineEdit, Combo, Check, Date, Text };
    struct Binding
    {
        QPointer<QWidget> widget;
        Kind kind;
        QString field;
        bool locked = false;
        // A line edit typed into since it got the focus, and the value its
        // text was written as: while the field still holds that value, the
        // control keeps the text as typed.
        bool typed = false;
        QVariant typedValue;
    };
    void add(QWidget* w, Kind kind, const QString& field);
    // Typing into a date edit; true when the key is swallowed.
    static bool dateKey(QObject* watched, const QKeyEvent* key);
    void show(const Binding& b);
    void write(QWidget* w, const QVariant& value);
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    void dataSetDestroyed(kh::db::DataSet& ds) override;

    kh::db::DataSet* m_ds;   // null once the dataset is destroyed
    std::vector<Binding> m_bindings;
    bool m_autoEdit = true;
    bool m_showing = false;
    // The control whose typing is being written: it keeps its own text.
    QWidget* m_writing = nullptr;
};

} // namespace kh
