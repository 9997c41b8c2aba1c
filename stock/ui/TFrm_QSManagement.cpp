/*
 * Lets the user narrow lot-tracing data by date, supplier, customer and article, choose a sort
 * order, and then browse, search, print or look up the documents behind a row. The constructor
 * binds both the grid and the navigator to the module's Qy_QsSum, so they share one cursor.
 * Loading copies the fields into a QsFelder, passes it to QsSelektion and then opens the result
 * with QsSumOeffnen; search and document lookup do nothing until that data set is active. Pick
 * lists, printing and document display are callbacks set from outside, and an unset one makes its
 * action do nothing.
 */
#include "stock/ui/TFrm_QSManagement.h"

#include "stock/TDMPOS.h"
#include "stock/ui/StockGrids.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/UiServices.h"
#include "core/ui/PickKey.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace kh {

namespace {

// The row at the cursor on silver, the others on white; the focused cell
// black with white text, selected cells yellow.
class TraceCells : public QStyledItemDelegate
{
public:
    TraceCells(QTableView* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    // Later tests override earlier ones, so a selected cell in the cursor row is yellow rather
    // than silver, and black once it is the current cell and the grid has focus. The base paint is
    // not called: only the fill and the text appear, without focus frame, icon or check mark.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        // Fills o with the text, alignment and state for this index; the passed option does not
        // carry the text yet.
        initStyleOption(&o, index);
        const QModelIndex current = m_grid->currentIndex();
        QColor back = Qt::white, text = Qt::black;
        if (current.isValid() && current.row() == index.row())
            back = QColor(192, 192, 192);
        if (o.state & QStyle::State_Selected)
            back = Qt::yellow;
        if (index == current && m_grid->hasFocus()) {
            back = Qt::black;
            text = Qt::white;
        }
        painter->fillRect(o.rect, back);
        painter->setPen(text);
        // Two pixels stay free on the left and right, so a cell 100 pixels wide gives its text 96.
        painter->drawText(o.rect.adjusted(2, 0, -2, 0), int(o.displayAlignment) | Qt::AlignVCenter, o.text);
    }

private:
    QTableView* m_grid;
};

} // namespace

TFrm_QSManagement::TFrm_QSManagement(TDMPOS& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_QSManagement"));
    setWindowTitle(QStringLiteral("QSManagement"));
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    auto* ranges = new QGridLayout;
    const auto edit = [this](QLineEdit*& e) { e = new QLineEdit(Client); return e; };
    // v and b point at the form's member pointers, so the loop can create each edit and store it
    // in one step. suche points at the std::function member itself, so a callback assigned after
    // construction is still found.
    struct Row { const char* von; const char* bis; QLineEdit** v; QLineEdit** b; std::function<QVariant()>* suche; };
    const Row rows[] = {{"Von Lieferdatum", "Bis Lieferdatum", &DE_Von, &DE_Bis, nullptr},
                        {"Von Lieferant", "Bis Lieferant", &CE_VLieferant, &CE_BLieferant, &SucheLiefer},
                        {"Von Kunden", "Bis Kunden", &CE_VKunde, &CE_BKunde, &SucheKunden},
                        {"Von Artikel", "Bis Artikel", &CE_VArtikel, &CE_BArtikel, &SucheArtikel}};
    int r = 0;
    for (const Row& row : rows) {
        ranges->addWidget(new QLabel(QString::fromUtf8(row.von), Client), r, 0);
        ranges->addWidget(edit(*row.v), r, 1);
        ranges->addWidget(new QLabel(QString::fromUtf8(row.bis), Client), r, 2);
        ranges->addWidget(edit(*row.b), r, 3);
        // The date row has no pick function, so its two edits get no F4 handler.
        if (row.suche) {
            std::function<QVariant()>* suche = row.suche;
            for (QLineEdit* e : {*row.v, *row.b})
                onF4(e, [e, suche] {
                    if (!*suche)
                        return;
                    const QVariant v = (*suche)();
                    // A null or empty pick leaves the text that is already in the edit.
                    if (!v.isNull() && !v.toString().isEmpty())
                        e->setText(v.toString());
                });
        }
        ++r;
    }
    top->addLayout(ranges);
    auto* sort = new QGroupBox(QStringLiteral("Sortierung"), Client);
    auto* sortLayout = new QVBoxLayout(sort);
    CLB_Sortierung = new QListWidget(sort);
    // The position in this list is the sort number given to QsSelektion: Kunden is 0, Artikel 2,
    // EK-Lieferdatum 4. Reordering the entries changes the number each one sends.
    for (const char* s : {"Kunden", "Lieferant", "Artikel", "VK-Lieferdatum", "EK-Lieferdatum"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(s), CLB_Sortierung);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    sortLayout->addWidget(CLB_Sortierung);
    top->addWidget(sort);
    all->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Partienummer "), Client));
    E_Suchen = new QLineEdit(Client);
    buttons->addWidget(E_Suchen);
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_InfoEK = new QPushButton(QStringLiteral("Beleginfo Einkauf"), Client);
    SB_InfoVK = new QPushButton(QStringLiteral("Beleginfo Verkauf"), Client);
    Navigator = new DBNavigator(Client, DBNavigator::Moving);
    Navigator->setDataSet(&module.Qy_QsSum);
    for (QWidget* w : std::initializer_list<QWidget*>{SB_Daten, SB_Drucken, SB_InfoEK, SB_InfoVK, Navigator})
        buttons->addWidget(w);
    buttons->addStretch();
    all->addLayout(buttons);

    Grid = new DBGrid(Client);
    Grid->setModel(columnsModel(module.Qy_QsSum, this,
                                {{"VKPARTIE", "Partie-Nr"}, {"VKARTIKEL", "Artikel"}, {"VKTEXT", "Text"},
                                 {"VKDATUM", "VK-Datum"}, {"VKLIEFDAT", "VK-Lieferdatum"}, {"VKBELEGNR", "VK-Beleg"},
                                 {"VKADRESSNR", "Kunden-Nr"}, {"VKNAME", "Kunde"}, {"VKKOLLI", "VK-Kolli"},
                                 {"EKDATUM", "EK-Datum"}, {"EKLIEFDAT", "EK-Lieferdatum"}, {"EKBELEGNR", "EK-Beleg"},
                                 {"EKADRESSNR", "Liefer-Nr"}, {"EKNAME", "Lieferant"}}));
    // setItemDelegate takes no ownership; the grid deletes the delegate because it is also its
    // parent.
    Grid->setItemDelegate(new TraceCells(Grid));
    all->addWidget(Grid, 1);

    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("QS-(14) "), [&] { SB_DatenClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("QS-(12) "), [&] { SB_DruckenClick(); }); });
    connect(SB_InfoEK, &QPushButton::clicked, this, [this] { BelegInfo(true); });
    connect(SB_InfoVK, &QPushButton::clicked, this, [this] { BelegInfo(false); });
    // Only checking is handled. Clearing the checked entry leaves none checked, and SB_DatenClick
    // then passes 0.
    connect(CLB_Sortierung, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (item->checkState() == Qt::Checked)
            SortierungGeklickt(CLB_Sortierung->row(item));
    });
    // Runs on every keystroke of the user, so typing 471 searches for 4, 47 and 471 in turn. Text
    // that is not a whole number, including an empty field, leaves the cursor where it is.
    connect(E_Suchen, &QLineEdit::textEdited, this, [this](const QString& text) {
        kh::db::DataSet& q = m_module.Qy_QsSum;
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (ok && q.Active())
            q.Locate(QStringLiteral("EKPARTIE"), n);
    });
}

TFrm_QSManagement::~TFrm_QSManagement() = default;

// The list's signals stay blocked during the loop, since an entry checked here would otherwise
// call this method again through the constructor's itemChanged handler. With entry 0 checked and
// row 2 clicked, entry 0 is cleared and entry 2 stays.
void TFrm_QSManagement::SortierungGeklickt(int row)
{
    // Exactly one entry stays checked.
    const QSignalBlocker block(CLB_Sortierung);
    for (int i = 0; i < CLB_Sortierung->count(); ++i)
        CLB_Sortierung->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
}

// Everything after the guard runs on the first activation only. The constructor leaves all sort
// entries unchecked, so the first one is checked here.
void TFrm_QSManagement::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    runTagged(QStringLiteral("QS-(4) "), [&] {
        m_module.BDEP_QSSUM.setVisible(true);
        SortierungGeklickt(0);
        if (DMGRID) {
            DMGRID->InitGrid(objectName());
            DMGRID->InitExportGrid(Grid);
        }
    });
}

// Closing goes beyond the form's own query: the whole connection is told to close its data sets,
// which also affects other users of that connection.
void TFrm_QSManagement::FormClose()
{
    runTagged(QStringLiteral("QS-(6) "), [&] {
        m_module.Qy_QsSum.Close();
        m_module.Qy_QsSum.connection()->closeAllDataSets();
    });
    m_module.BDEP_QSSUM.setVisible(false);
    TFrm_Standard::FormClose();
}

void TFrm_QSManagement::SB_DatenClick()
{
    TDMPOS::QsFelder f;
    f.datumVon = DE_Von->text();
    f.datumBis = DE_Bis->text();
    f.lieferantVon = CE_VLieferant->text();
    f.lieferantBis = CE_BLieferant->text();
    f.kundeVon = CE_VKunde->text();
    f.kundeBis = CE_BKunde->text();
    f.artikelVon = CE_VArtikel->text();
    f.artikelBis = CE_BArtikel->text();
    // 0 stands when no entry is checked.
    f.sortierung = 0;
    for (int i = 0; i < CLB_Sortierung->count(); ++i)
        if (CLB_Sortierung->item(i)->checkState() == Qt::Checked)
            f.sortierung = i;
    // Puts the supplier, customer and article limits from f back into the edits, so that any
    // change QsSelektion makes to them becomes visible. The two date edits stay as typed.
    const auto zurueck = [&] {
        CE_VLieferant->setText(f.lieferantVon);
        CE_BLieferant->setText(f.lieferantBis);
        CE_VKunde->setText(f.kundeVon);
        CE_BKunde->setText(f.kundeBis);
        CE_VArtikel->setText(f.artikelVon);
        CE_BArtikel->setText(f.artikelBis);
    };
    try {
        m_module.QsSelektion(f);
    } catch (...) {
        // The edits are updated on failure too. The rethrow then skips QsSumOeffnen, so a failed
        // selection is not opened.
        zurueck();
        throw;
    }
    zurueck();
    m_module.QsSumOeffnen();
}

void TFrm_QSManagement::SB_DruckenClick()
{
    if (!Drucken)
        return;
    const QVariantList names{QStringLiteral("VLieferdatum"), QStringLiteral("BLieferdatum"), QStringLiteral("VArtikel"),
                             QStringLiteral("BArtikel"),     QStringLiteral("VKunde"),       QStringLiteral("BKunde"),
                             QStringLiteral("VLieferant"),   QStringLiteral("BLieferant")};
    // Values match names by position, for example VArtikel and CE_VArtikel both stand third;
    // change the two lists together. The texts are read at print time, not when the data was
    // loaded.
    const QVariantList values{DE_Von->text(),    DE_Bis->text(),    CE_VArtikel->text(),   CE_BArtikel->text(),
                              CE_VKunde->text(), CE_BKunde->text(), CE_VLieferant->text(), CE_BLieferant->text()};
    Drucken(m_module.Qy_QsSum, names, values, QStringLiteral("QS*.rtm"), QStringLiteral("QS-Management"));
}

// The row at the shared cursor decides which document is shown; einkauf takes its EK fields,
// otherwise the VK fields are used.
void TFrm_QSManagement::BelegInfo(bool einkauf)
{
    kh::db::DataSet& q = m_module.Qy_QsSum;
    if (!BelegInfoZeigen || !q.Active() || q.IsEmpty())
        return;
    runTagged(QString(), [&] {
        BelegInfoZeigen(q.FieldByName(einkauf ? QStringLiteral("EKTYP") : QStringLiteral("VKTYP")).asString(),
                        q.FieldByName(einkauf ? QStringLiteral("EKART") : QStringLiteral("VKART")).asString(),
                        q.FieldByName(einkauf ? QStringLiteral("EKBELEGNR") : QStringLiteral("VKBELEGNR")).asInteger());
    });
}

} // namespace kh
