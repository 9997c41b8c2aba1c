/*
 * Lets the user mark documents of one source type in a list and hands their keys to the takeover
 * module for conversion into a target type. The constructor builds the widgets; the datasets are
 * opened and the models attached on the first activation with the window visible. The list, the
 * navigator, the search keys and the title clicks work on one dataset, Qy_Beleg, whose cursor is
 * the current row. The marks are separate from that cursor: they live in the grid's selection and
 * are read out when the count is shown or the takeover starts.
 */
#include "documentflow/ui/TFrm_uebernahme.h"

#include "documentflow/TDMWANDELN.h"
#include "documentflow/ui/ProgressWindow.h"

#include "core/app/DataSetSearch.h"
#include "core/db/DataSetModel.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kh {

namespace {

struct Column
{
    const char* field;
    const char* title;
};

// Builds a read-only model that shows the listed fields in the order of the list. The parent owns
// the model; the callers pass the grid itself, so both go away together.
kh::db::DataSetModel* makeModel(kh::db::DataSet& ds, std::initializer_list<Column> columns, QObject* parent)
{
    auto* model = new kh::db::DataSetModel(ds, parent);
    model->setReadOnly(true);
    QStringList names;
    for (const Column& c : columns) {
        names << QString::fromLatin1(c.field);
        model->setColumnTitle(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
    }
    model->setColumns(names);
    return model;
}

// The header list's colours: documents not printed yet in red (sales), the
// current row on silver, the focused cell white on black, marked rows on yellow.
class BelegDelegate : public QStyledItemDelegate
{
public:
    BelegDelegate(kh::db::DataSet& ds, bool sales, QAbstractItemView* view)
        : QStyledItemDelegate(view)
        , m_ds(ds)
        , m_sales(sales)
        , m_view(view)
    {
    }
    // The checks run from weakest to strongest, and a later one overwrites both colours. An
    // unprinted sales document starts red on white, turns black on silver as the current row,
    // black on yellow once marked, and its focused cell ends white on black.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        QColor back = Qt::white;
        QColor text = Qt::black;
        // If the dataset has no such field the index is -1 and no row turns red.
        const int printed = m_ds.fieldNames().indexOf(QStringLiteral("BE_AUSGEDRUCKT"));
        if (m_sales && printed >= 0 && !m_ds.valueAt(index.row(), printed).toBool())
            text = Qt::red;
        if (index.row() == m_ds.currentRow())
            back = QColor(192, 192, 192), text = Qt::black;
        if (option.state & QStyle::State_Selected)
            back = Qt::yellow, text = Qt::black;
        if (m_view->currentIndex() == index && (option.state & QStyle::State_HasFocus))
            back = Qt::black, text = Qt::white;
        painter->fillRect(option.rect, back);
        painter->setPen(text);
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), int(o.displayAlignment) | Qt::AlignVCenter, o.text);
    }

private:
    kh::db::DataSet& m_ds;
    bool m_sales;
    QAbstractItemView* m_view;
};

} // namespace

// Direction and target are cut to their first letter in upper case, so "verkauf" becomes "V"; the
// comparisons further down rely on that. The source type comes from the module, which gets both
// arguments unshortened. No document is read here.
TFrm_uebernahme::TFrm_uebernahme(TDMWANDELN& module, const QString& richtung, const QString& zielArt, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_richtung(richtung.left(1).toUpper())
    , m_quelle(TDMWANDELN::QuellArt(richtung, zielArt))
    , m_ziel(zielArt.left(1).toUpper())
{
    runTagged(QStringLiteral("BW-(1)"), [&] {
        setObjectName(QStringLiteral("Frm_uebernahme"));
        DesignWidth = 820;
        DesignHeight = 545;
        auto* body = new QVBoxLayout(Client);

        auto* top = new QHBoxLayout;
        Bt_Starten = new QPushButton(QStringLiteral("Ü&bernahme starten"), Client);
        Bt_Starten->setObjectName(QStringLiteral("Bt_Starten"));
        DBNavigator1 = new DBNavigator(Client, DBNavigator::Moving);
        DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
        Ed_Suchen = new QLineEdit(Client);
        Ed_Suchen->setObjectName(QStringLiteral("Ed_Suchen"));
        Ed_Suchen->installEventFilter(this);
        RG_EKART = new QGroupBox(QStringLiteral("Übernahme aus"), Client);
        RG_EKART->setObjectName(QStringLiteral("RG_EKART"));
        RG_EKART0 = new QRadioButton(QStringLiteral("Bestellung"), RG_EKART);
        RG_EKART1 = new QRadioButton(QStringLiteral("Lieferschein"), RG_EKART);
        // Checked before the toggled signals are connected further down, so this preset does not
        // run RG_EKARTClick and the source type from the module stays in force.
        RG_EKART1->setChecked(true);
        auto* rg = new QVBoxLayout(RG_EKART);
        rg->addWidget(RG_EKART0);
        rg->addWidget(RG_EKART1);
        DE_Belegdatum = new QDateEdit(QDate::currentDate(), Client);
        DE_Belegdatum->setObjectName(QStringLiteral("DE_Belegdatum"));
        DE_Belegdatum->setCalendarPopup(true);
        DE_Belegdatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        CB_Pos = new QCheckBox(QStringLiteral("Positionen anzeigen"), Client);
        CB_Pos->setObjectName(QStringLiteral("CB_Pos"));
        top->addWidget(Bt_Starten);
        top->addWidget(DBNavigator1);
        top->addWidget(new QLabel(QStringLiteral("Belegnummer suchen"), Client));
        top->addWidget(Ed_Suchen);
        top->addWidget(RG_EKART);
        top->addWidget(new QLabel(QStringLiteral("Belegdatum"), Client));
        top->addWidget(DE_Belegdatum);
        top->addWidget(CB_Pos);
        body->addLayout(top);

        auto* info = new QHBoxLayout;
        ST_ANZ = new QLabel(QStringLiteral("0"), Client);
        ST_ANZ->setObjectName(QStringLiteral("ST_ANZ"));
        info->addWidget(new QLabel(QStringLiteral("Beleganzahl  :  "), Client));
        info->addWidget(ST_ANZ);
        info->addWidget(new QLabel(QStringLiteral("Mehrfaches Markieren mit Strg - Mausclick oder Umschalt - Cursor"), Client));
        info->addStretch(1);
        body->addLayout(info);

        auto* split = new QSplitter(Qt::Vertical, Client);
        DBG_Beleg = new DBGrid(split);
        DBG_Beleg->setObjectName(QStringLiteral("DBG_Beleg"));
        DBG_Beleg->setSelectionBehavior(QAbstractItemView::SelectRows);
        DBG_Beleg->setSelectionMode(QAbstractItemView::ExtendedSelection);
        DBG_Beleg->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBG_BelegPos = new DBGrid(split);
        DBG_BelegPos->setObjectName(QStringLiteral("DBG_BelegPos"));
        DBG_BelegPos->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBG_BelegPos->setMaximumHeight(0);
        body->addWidget(split, 1);

        connect(Bt_Starten, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { Bt_StartenClick(); }); });
        // A switch makes both buttons emit toggled; the one being turned off is ignored, so the
        // list is read once per switch.
        connect(RG_EKART0, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RG_EKARTClick(0);
        });
        connect(RG_EKART1, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RG_EKARTClick(1);
        });
        connect(CB_Pos, &QCheckBox::toggled, this, [this](bool on) { DBG_BelegPos->setMaximumHeight(on ? 100 : 0); });
        connect(DE_Belegdatum, &QDateEdit::editingFinished, this, [this] {
            if (!DE_Belegdatum->date().isValid())
                DE_Belegdatum->setDate(QDate::currentDate());
        });
    });
}

TFrm_uebernahme::~TFrm_uebernahme() = default;

void TFrm_uebernahme::updateCaption()
{
    setWindowTitle(TDMWANDELN::Caption(m_richtung, m_quelle, m_ziel));
}

// Shows how many rows are marked, not how many the list holds.
void TFrm_uebernahme::updateCount()
{
    ST_ANZ->setText(QString::number(markierteBelege().size()));
}

// The grid has no selection model until a model is set, so before activation the result is empty.
// selectedRows promises no order, hence the sort: rows marked as 7, 2, 5 yield the keys of rows 2,
// 5, 7, whatever the order of clicking.
QList<qint64> TFrm_uebernahme::markierteBelege() const
{
    QList<qint64> out;
    if (!DBG_Beleg->selectionModel())
        return out;
    QList<int> rows;
    for (const QModelIndex& i : DBG_Beleg->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    kh::db::DataSet& be = m_module.Qy_Beleg;
    const int lfd = be.fieldNames().indexOf(QStringLiteral("BE_LFDNR"));
    for (int r : rows)
        out << be.valueAt(r, lfd).toLongLong();
    return out;
}

// The base class part runs on each activation, the setup below once. While the window is not
// visible the setup is put off and the flag stays unset, so a later activation can still do it.
void TFrm_uebernahme::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated || !isVisible())
        return;
    // Set before the work starts, so an activation arriving during the setup, or after one that
    // failed, does not connect the signals a second time.
    m_activated = true;
    runTagged(QStringLiteral("BW-(2)"), [this] {
        RG_EKART->setVisible(m_ziel == u"R");
        if (m_richtung == u"V")
            RG_EKART0->setText(QStringLiteral("Angebot"));
        m_module.OpenTables(m_richtung, m_quelle);
        auto* heads = makeModel(m_module.Qy_Beleg,
                                {{"BE_ADRESSNR", "Adress-Nr"}, {"BE_NAME1", "Adressname"}, {"BE_BELEGART", "Art"},
                                 {"BE_NUMMER", "Nummer"}, {"BE_LIEFDAT", "Lieferdatum"}, {"BE_DATUM", "Datum"},
                                 {"BE_NETTO", "Netto"}, {"BE_BRUTTO", "Brutto"}},
                                DBG_Beleg);
        DBG_Beleg->setModel(heads);
        DBG_Beleg->setItemDelegate(new BelegDelegate(m_module.Qy_Beleg, m_richtung == u"V", DBG_Beleg));
        DBG_Beleg->installEventFilter(this);
        SetDatengrid(DBG_Beleg, QStringLiteral("#####0.00"));
        moveCursorWithGrid(DBG_Beleg, m_module.Qy_Beleg);
        // A click on the title of the address or the number column sorts by it;
        // a double click on any title searches that column.
        connect(DBG_Beleg->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, heads](int column) {
            // A grid column's position is not the field's position in the dataset, so it is
            // translated first. value() gives an empty string for an index out of range, which
            // matches neither field.
            const QString field = m_module.Qy_Beleg.fieldNames().value(heads->fieldIndexOfColumn(column));
            runIgnoringErrors([&] {
                if (field == QLatin1String("BE_ADRESSNR"))
                    m_module.Qy_Beleg.sortBy(QStringLiteral("BE_ADRESSNR"));
                else if (field == QLatin1String("BE_NUMMER"))
                    m_module.Qy_Beleg.sortBy(QStringLiteral("BE_NUMMER"));
            });
        });
        connect(DBG_Beleg->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
                [this, heads](int column) { suchen(m_module.Qy_Beleg.fieldNames().value(heads->fieldIndexOfColumn(column))); });
        // setModel gives the view a new selection model, so this connection has to follow the
        // setModel call above; setting another model later would lose it.
        connect(DBG_Beleg->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateCount(); });
        DBG_BelegPos->setModel(makeModel(m_module.Tb_BelegPos,
                                         {{"BP_ADRESSNR", "Adress-Nr"}, {"BP_BELEGART", "Art"}, {"BP_BELEGNUMMER", "Beleg-Nr"},
                                          {"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_DATUM", "Datum"}, {"BP_MENGE", "Menge"},
                                          {"BP_EINZELPREIS", "E-Preis"}, {"BP_NETTO", "Gesamtwert"}},
                                         DBG_BelegPos));
        DBNavigator1->setDataSet(&m_module.Qy_Beleg);
        InitFormular(this);
        updateCaption();
    });
}

// The navigator is detached before the module closes the tables, so it no longer refers to the
// dataset at that point.
void TFrm_uebernahme::FormClose()
{
    TFrm_Standard::FormClose();
    DBNavigator1->setDataSet(nullptr);
    runTagged(QString(), [this] { m_module.CloseTables(); });
}

// Item 1 means "L" for both directions; item 0 means "B" for direction "E" and "N" otherwise.
// Before activation just the source type and the caption change, and FormActivate later opens the
// tables with that type; afterwards the list is read again at once.
void TFrm_uebernahme::RG_EKARTClick(int item)
{
    m_quelle = item == 0 ? (m_richtung == u"E" ? QStringLiteral("B") : QStringLiteral("N")) : QStringLiteral("L");
    updateCaption();
    if (!m_activated)
        return;
    runTagged(QStringLiteral("BW-(0)"), [this] { m_module.BelegListeLesen(m_richtung, m_quelle); });
    updateCount();
}

// The keys are collected before the module runs. If the takeover throws, the lines after it are
// skipped and the marks stay for another try; on a normal return they are cleared. With nothing
// marked the module gets an empty list.
void TFrm_uebernahme::Bt_StartenClick()
{
    const QDate datum = DE_Belegdatum->date().isValid() ? DE_Belegdatum->date() : QDate::currentDate();
    m_module.Uebernahme(m_richtung, m_quelle, m_ziel, markierteBelege(), datum,
                        progressWindow(QStringLiteral("Belegübernahme")));
    if (DBG_Beleg->selectionModel())
        DBG_Beleg->selectionModel()->clearSelection();
    updateCount();
}

// An empty field name ends the call before the prompt. Cancelling or entering nothing skips the
// search, but the grid is still put on the cursor row.
void TFrm_uebernahme::suchen(const QString& field)
{
    if (field.isEmpty())
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Suchen"), QStringLiteral("Suchen nach : ") + field,
                                               QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty())
        runTagged(QString(), [&] { DatabaseSearch(m_module.Qy_Beleg, field, text); });
    showCursorRow(DBG_Beleg, m_module.Qy_Beleg);
}

// Both widgets are watched on key release, when the key press has already changed the selection or
// the text. The event goes on to the base class in either case.
bool TFrm_uebernahme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG_Beleg && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F3) {
            // The cast holds because FormActivate installs the filter on the grid after giving it
            // such a model.
            auto* model = static_cast<kh::db::DataSetModel*>(DBG_Beleg->model());
            suchen(m_module.Qy_Beleg.fieldNames().value(model->fieldIndexOfColumn(DBG_Beleg->currentIndex().column())));
        }
        updateCount();
    }
    if (watched == Ed_Suchen && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        kh::db::DataSet& be = m_module.Qy_Beleg;
        runIgnoringErrors([&] {
            switch (key->key()) {
            case Qt::Key_Escape: close(); break;
            case Qt::Key_PageUp: be.First(); break;
            case Qt::Key_PageDown: be.Last(); break;
            case Qt::Key_Up: be.Prior(); break;
            case Qt::Key_Down: be.Next(); break;
            default:
                // The released key must be a digit, but the whole text is looked up: typing 1, 2,
                // 3 looks for 1, then 12, then 123. Backspace or a letter starts no search, and
                // text that is no whole number or exceeds 64 bits leaves the cursor where it is.
                if (!key->text().isEmpty() && key->text().at(0).isDigit()) {
                    bool ok = false;
                    const qint64 n = Ed_Suchen->text().toLongLong(&ok);
                    if (ok)
                        be.Locate(QStringLiteral("BE_NUMMER"), n);
                }
            }
        });
        showCursorRow(DBG_Beleg, be);
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// Does nothing while the module does not exist. The window is destroyed once exec returns.
void Get_BelegWandeln(const QString& richtung, const QString& zielArt)
{
    if (!DMWANDELN)
        return;
    auto window = std::make_unique<TFrm_uebernahme>(*DMWANDELN, richtung, zielArt, applicationMainWindow());
    window->exec();
}

} // namespace kh
