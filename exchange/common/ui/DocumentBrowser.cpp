/*
 * Keeps a BELEG table and a BELEGPOS query in step behind two grids. open builds the filtered
 * table and its model and ties AfterScroll to showLines, so moving to another document runs the
 * line query again with that document's number. search and addCurrentTo work on the same table
 * cursor, and currentField picks the searched field from the grid's selected column. The models
 * are built on the datasets, so a model is dropped before its dataset.
 */
#include "exchange/common/ui/DocumentBrowser.h"

#include "exchange/common/ui/DocumentGridColumns.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

namespace kh::exchange {

namespace {

// The document grid: only the done flag can be changed.
class BelegModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    // A column without a field (index below 0) loses the edit flag too. The name is compared
    // without regard to case, so be_erledigt would match as well.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DataSetModel::flags(index);
        const int f = fieldIndexOfColumn(index.column());
        if (f < 0 || dataSet().fields(f).name().compare(QStringLiteral("BE_ERLEDIGT"), Qt::CaseInsensitive) != 0)
            fl &= ~Qt::ItemIsEditable;
        return fl;
    }
};

// The array's size N is deduced from the reference, so a column added to a table in
// DocumentGridColumns.h needs no change here. The array's order is the order passed to setColumns.
template <std::size_t N>
void setSpalten(kh::db::DataSetModel& model, const Spalte (&spalten)[N])
{
    QStringList names;
    for (const Spalte& s : spalten)
        names << QLatin1String(s.field);
    model.setColumns(names);
    for (const Spalte& s : spalten)
        model.setColumnTitle(QLatin1String(s.field), QString::fromUtf8(s.title));
}

} // namespace

DocumentBrowser::DocumentBrowser(TDM_DB& dm, QString richtung, QString art, kh::TCheckDBGrid& grid, kh::DBGrid& lines,
                                 QLabel* recordLabel)
    : m_dm(dm), m_richtung(std::move(richtung)), m_art(std::move(art)), m_grid(grid), m_lines(lines), m_recordLabel(recordLabel)
{
}

// An exception must not leave a destructor, so errors while closing are dropped.
DocumentBrowser::~DocumentBrowser()
{
    kh::runIgnoringErrors([&] { close(); });
}

void DocumentBrowser::close()
{
    m_belegModel.reset();
    m_posModel.reset();
    m_beleg.reset();
    m_pos.reset();
}

// The view is worked out before anything is torn down, so an exception there leaves the previous
// table showing. The grid then lets go of the old model before that model and its table are
// destroyed.
void DocumentBrowser::open(const DocumentSelection& selection)
{
    const SqlCondition view = documentView(m_richtung, m_art, selection);
    m_grid.setModel(nullptr);
    m_belegModel.reset();
    m_beleg = std::make_unique<kh::db::Table>(m_dm.DB(), QStringLiteral("BELEG"));
    m_beleg->setIndexName(QStringLiteral("IND_BE_NUMMER"));
    m_beleg->setFilterCondition(view.where, view.params);
    m_beleg->Open();
    m_belegModel = std::make_unique<BelegModel>(*m_beleg);
    setSpalten(*m_belegModel, kBelegSpalten);
    m_grid.setModel(m_belegModel.get());
    m_grid.Columns(QStringLiteral("BE_ERLEDIGT")).setCheck(true);
    // Set only after the table is open and the grid has its model, so the handler cannot run on a
    // half-built state. The direct call below shows the first document's lines.
    m_beleg->AfterScroll = [this](kh::db::DataSet&) { showLines(); };
    showLines();
}

// The query and its model are created on the first call and kept. Later calls close the query,
// bind the current document and open it again.
void DocumentBrowser::showLines()
{
    if (!m_pos) {
        m_pos = std::make_unique<kh::db::Query>(m_dm.DB());
        m_pos->setSQL(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = :K AND BP_BELEGART = :A AND "
                                     "BP_BELEGNUMMER = :N ORDER BY BP_POSNR, BP_LFDNUMMER"));
    }
    m_pos->Close();
    m_pos->setParam(QStringLiteral("K"), m_richtung);
    m_pos->setParam(QStringLiteral("A"), m_art);
    // Without a current document -1 is bound, which finds no lines as long as no document has that
    // number. The query is still opened, so the lower grid gets its columns even for an empty
    // table.
    m_pos->setParam(QStringLiteral("N"), m_beleg && m_beleg->Active() && !m_beleg->IsEmpty()
                                             ? m_beleg->FieldByName(QStringLiteral("BE_NUMMER")).value()
                                             : QVariant(qint64(-1)));
    m_pos->Open();
    if (!m_posModel) {
        m_posModel = std::make_unique<kh::db::DataSetModel>(*m_pos);
        m_posModel->setReadOnly(true);
        setSpalten(*m_posModel, kPosSpalten);
        m_lines.setModel(m_posModel.get());
    }
    if (m_recordLabel && m_beleg && m_beleg->Active())
        m_recordLabel->setText(QString::number(m_beleg->RecNo()));
}

// A table that was never opened gives false silently; the notice is kept for an open table that
// the filter left empty.
bool DocumentBrowser::hasDocuments()
{
    if (!m_beleg || !m_beleg->Active())
        return false;
    if (m_beleg->IsEmpty()) {
        kh::showInformation(QStringLiteral("keine Daten für den Export vorhanden !"));
        return false;
    }
    return true;
}

// With no cell selected, column 3 is taken, which is BE_NUMMER in kBelegSpalten. Inserting a
// column before it there changes this default. Needs m_belegModel, so callers check that a table
// is open first.
int DocumentBrowser::currentField() const
{
    const QModelIndex cur = m_grid.currentIndex();
    return m_belegModel->fieldIndexOfColumn(cur.isValid() ? cur.column() : 3);
}

// F3 counts as taken even when the input is cancelled or the column has no field. Before open has
// built the model the key is passed on.
bool DocumentBrowser::searchKey(QEvent* event,
                                const std::function<bool(const QString& caption, const QString& prompt, QString& value)>& eingabe)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F3 || !m_belegModel)
        return false;
    const int f = currentField();
    QString text;
    if (f >= 0 && eingabe && eingabe(QStringLiteral("Suchen Beleg"), QStringLiteral("Belegnummer ") + m_beleg->fields(f).name(), text))
        search(text.trimmed());
    return true;
}

// Walks the table from the first record and stops with the cursor on the match, so the grid's
// current document changes. Values are compared as text: "12" finds 12 as well as 1205, whichever
// comes first in the table's order.
void DocumentBrowser::search(const QString& text)
{
    if (!m_beleg || !m_beleg->Active() || text.isEmpty())
        return;
    const int f = currentField();
    if (f < 0)
        return;
    const QString field = m_beleg->fields(f).name();
    for (m_beleg->First(); !m_beleg->Eof(); m_beleg->Next())
        if (m_beleg->FieldByName(field).asString().startsWith(text, Qt::CaseInsensitive))
            return;
    m_beleg->First();
}

void DocumentBrowser::addCurrentTo(QListWidget& list)
{
    if (!m_beleg || !m_beleg->Active() || m_beleg->IsEmpty())
        return;
    if (m_beleg->FieldByName(QStringLiteral("BE_ERLEDIGT")).asBoolean()) {
        kh::showInformation(QStringLiteral("Beleg bereits erledigt !"));
        return;
    }
    const QString nr = m_beleg->FieldByName(QStringLiteral("BE_NUMMER")).asString();
    // The exact match matters: with 1205 in the list, 120 can still be added.
    if (list.findItems(nr, Qt::MatchExactly).isEmpty())
        list.addItem(nr);
}

} // namespace kh::exchange
