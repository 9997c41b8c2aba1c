/*
 * Serves a dataset's rows to a table view and writes typed cells back into the dataset's edit
 * buffer. Reads go through wert, which picks the buffer, a remembered copy or the fetched row;
 * writes go through setData, which parses the text, asks the hooks and puts the dataset into edit.
 * A nested listener turns dataset events into model signals and renews the remembered copy, though
 * not while a line is being edited or inserted.
 */
#include "documents/ui/EKZeilenModell.h"

#include "core/app/ErrorTags.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/ui/UiServices.h"

#include <QColor>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;
using kh::db::DataSetState;
using kh::db::FieldType;

QVariant eingabeWert(const kh::db::Field& field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    switch (field.type()) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency: {
        QString n = t;
        // Dots go first as thousands separators, then the comma becomes the decimal point:
        // "1.234,5" turns into "1234.5". In the other order the new decimal point would be removed
        // too.
        n.remove(u'.');
        n.replace(u',', u'.');
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok)
            throw TaggedError(QStringLiteral("'%1' ist kein gültiger Wert").arg(t));
        return d;
    }
    default:
        return t;
    }
}

class EKZeilenModell::Beobachter : public kh::db::DataSetListener
{
public:
    explicit Beobachter(EKZeilenModell& m)
        : m(m)
    {
    }
    void dataSetEvent(DataSet& ds, DataSetEvent event, const kh::db::Field*) override
    {
        switch (event) {
        case DataSetEvent::FieldChanged:
        case DataSetEvent::RecordChanged: {
            // Outside Browse the copy stays as it is, since wert would then hand back the unposted
            // buffer for the current row.
            if (ds.State() == DataSetState::Browse)
                m.merken();
            // rowCount fetches all rows and counts the new line, so an inserted line passes the
            // check; with no current row (-1) nothing is signalled.
            const int r = m.currentGridRow();
            if (r >= 0 && r < m.rowCount())
                emit m.dataChanged(m.index(r, 0), m.index(r, m.columnCount() - 1));
            break;
        }
        case DataSetEvent::Scrolled:
            if (ds.State() == DataSetState::Browse)
                m.merken();
            break;
        default:
            // Other events may change the state or the number of rows, so single cells are not
            // enough and the view reads everything again.
            m.reset();
            break;
        }
    }
    EKZeilenModell& m;
};

EKZeilenModell::EKZeilenModell(DataSet& zeilen, QStringList felder, QStringList titel, QObject* parent)
    : QAbstractTableModel(parent)
    , m_ds(zeilen)
    , m_felder(std::move(felder))
    , m_titel(std::move(titel))
    , m_beobachter(std::make_unique<Beobachter>(*this))
{
    // The dataset is held by reference and must outlive the model, because the destructor still
    // unregisters the listener there.
    m_ds.addListener(m_beobachter.get());
    merken();
}

EKZeilenModell::~EKZeilenModell()
{
    m_ds.removeListener(m_beobachter.get());
}

void EKZeilenModell::reset()
{
    beginResetModel();
    if (m_ds.Active() && m_ds.State() == DataSetState::Browse)
        merken();
    endResetModel();
}

void EKZeilenModell::merken()
{
    // With no current row the list stays empty and the remembered row is -1, which matches no grid
    // row.
    m_gemerkt.clear();
    m_gemerkteZeile = m_ds.Active() ? m_ds.currentRow() : -1;
    if (m_gemerkteZeile < 0)
        return;
    for (int c = 0; c < m_felder.size(); ++c)
        m_gemerkt << wert(m_gemerkteZeile, c);
}

int EKZeilenModell::insertRow() const
{
    // The new line sits behind the fetched rows: with 3 of them it is row 3, and rowCount gives 4.
    return m_ds.Active() && m_ds.State() == DataSetState::Insert ? m_ds.fetchedRowCount() : -1;
}

int EKZeilenModell::currentGridRow() const
{
    const int neu = insertRow();
    return neu >= 0 ? neu : (m_ds.Active() ? m_ds.currentRow() : -1);
}

int EKZeilenModell::columnOfField(const QString& field) const
{
    for (int c = 0; c < m_felder.size(); ++c)
        if (m_felder.at(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int EKZeilenModell::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds.Active())
        return 0;
    // Fetching comes before counting, because insertRow also relies on the fetched count and would
    // otherwise place the new line too early.
    m_ds.fetchAll();
    return m_ds.fetchedRowCount() + (insertRow() >= 0 ? 1 : 0);
}

int EKZeilenModell::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_felder.size());
}

QVariant EKZeilenModell::wert(int row, int column) const
{
    kh::db::Field* f = m_ds.FindField(m_felder.value(column));
    if (!f)
        return {};
    // During an insert the current grid row is the new last line, so the buffer shows there and
    // the row the cursor came from falls through to the copy below.
    const bool puffer = m_ds.isEditing() && row == currentGridRow();
    if (puffer)
        return f->value();
    if (m_ds.State() == DataSetState::Insert && row == m_gemerkteZeile)
        return m_gemerkt.value(column);
    return m_ds.valueAt(row, f->index());
}

QVariant EKZeilenModell::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_ds.Active())
        return {};
    // Colours belong to the row and are answered before the field lookup, so a column without a
    // field in the dataset is coloured as well.
    if (role == Qt::BackgroundRole)
        return background ? background(index.row()) : QVariant();
    if (role == Qt::ForegroundRole)
        return foreground ? foreground(index.row()) : QVariant();
    kh::db::Field* f = m_ds.FindField(m_felder.value(index.column()));
    if (!f)
        return {};
    const QVariant v = wert(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (v.typeId() == QMetaType::Bool)
            return {};
        return kh::db::displayString(v, f->displayFormat());
    case Qt::EditRole:
        // The editor gets the value without the field's display format; NULL becomes empty text,
        // which eingabeWert turns back into an empty value.
        return v.isNull() ? QString() : kh::db::displayString(v);
    case Qt::TextAlignmentRole:
        if (f->type() == FieldType::Integer || f->type() == FieldType::Float || f->type() == FieldType::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags EKZeilenModell::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    kh::db::Field* f = m_ds.FindField(m_felder.value(index.column()));
    // The hook can only restrict further: a read-only or calculated field stays locked whatever it
    // answers, and without a hook the field alone decides.
    if (f && !f->isReadOnly() && !f->isCalculated() && (!editable || editable(index.column())))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool EKZeilenModell::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString feld = m_felder.value(index.column());
    // Set as the very last step, so true means that the value was written and the changed hook ran
    // through.
    bool ok = false;
    runTagged(QString(), [&] {
        kh::db::Field& f = m_ds.FieldByName(feld);
        const QVariant neu = eingabeWert(f, value.toString());
        // An unchanged value skips the hooks and the write, but only while editing: in Browse the
        // cursor may still be on another row, whose value says nothing about this cell.
        if (neu == f.value() && m_ds.isEditing())
            return;
        // Asked before the cursor moves and before Edit, so a refusal leaves the dataset where it
        // was.
        if (validate)
            validate(feld, neu);
        if (!m_ds.isEditing()) {
            // The move has to precede Edit, which acts on the dataset's current row.
            if (index.row() != m_ds.currentRow())
                m_ds.moveTo(index.row());
            m_ds.Edit();
        }
        m_ds.FieldByName(feld).setValue(neu);
        if (changed)
            changed(feld);
        ok = true;
    });
    return ok;
}

QVariant EKZeilenModell::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::UserRole)
        return m_felder.value(section);
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole)
        return headerForeground ? headerForeground(section) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_titel.value(section);
}

} // namespace kh
