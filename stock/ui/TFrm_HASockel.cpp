#include "stock/ui/TFrm_HASockel.h"

#include "stock/ui/StockGrids.h"

#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

TFrm_HASockel::TFrm_HASockel(db::Table& hauptartikel, QWidget* parent)
    : TFrm_Standard(parent)
    , m_table(hauptartikel)
{
    setObjectName(QStringLiteral("Frm_HASockel"));
    auto* all = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_Drucken->setToolTip(QStringLiteral("[F3] - spaltenspezifische Suche"));
    bar->addWidget(SB_Drucken);
    bar->addStretch();
    all->addLayout(bar);
    DBG_Sockel = new DBGrid(Client);
    DBG_Sockel->setWordWrap(true);
    DBG_Sockel->setModel(columnsModel(hauptartikel, this,
                                      {{"HA_ARTIKELNUMMER", "Artikelnummer"}, {"HA_BEZEICHNUNG", "Bezeichnung"},
                                       {"HA_SOCKELERNTE", "Ernte"}, {"HA_SOCKELHALLE", "Halle"}, {"HA_SOCKELVERN", "Vernichtung"},
                                       {"HA_SOCKELZU1", "SockelZu1"}, {"HA_SOCKELZU2", "Sockel ZU2"}},
                                      false));
    DBG_Sockel->installEventFilter(this);
    all->addWidget(DBG_Sockel, 1);
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("SOCK-(10) "), [&] { SB_DruckenClick(); }); });
}

TFrm_HASockel::~TFrm_HASockel() = default;

void TFrm_HASockel::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    runTagged(QStringLiteral("SOCK-(1) "), [&] {
        // The list shows every article: a filter another window set waits until it closes.
        m_warGefiltert = m_table.Filtered();
        m_table.setFiltered(false);
        if (!m_table.Active())
            m_table.Open();
    });
}

void TFrm_HASockel::FormClose()
{
    runTagged(QStringLiteral("SOCK-(2) "), [&] {
        if (m_table.isEditing())
            m_table.Post();
        m_table.Close();
        m_table.setFiltered(m_warGefiltert);
    });
    TFrm_Standard::FormClose();
}

void TFrm_HASockel::SB_DruckenClick()
{
    if (Drucken)
        Drucken(m_table, QStringLiteral("HAL*.rtm"), QStringLiteral("Sockelbeträge"));
}

void TFrm_HASockel::Suche()
{
    auto* model = static_cast<db::DataSetModel*>(DBG_Sockel->model());
    const int f = model->fieldIndexOfColumn(DBG_Sockel->currentIndex().column());
    if (f < 0 || !Suchen)
        return;
    const QString field = m_table.fields(f).name();
    const QString answer = Suchen(QStringLiteral("Suchen nach : ") + field);
    if (answer.isEmpty())
        return;
    m_table.Locate(field, answer, db::LocateOption::PartialKey | db::LocateOption::CaseInsensitive);
}

void TFrm_HASockel::naechsteSpalte(bool vorwaerts)
{
    const QModelIndex current = DBG_Sockel->currentIndex();
    const int last = DBG_Sockel->model()->columnCount() - 1;
    int column = current.column();
    if (vorwaerts)
        column = column >= last ? 2 : column + 1;
    else
        column = column <= 2 ? last : column - 1;
    DBG_Sockel->setCurrentIndex(DBG_Sockel->model()->index(current.row(), column));
}

bool TFrm_HASockel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG_Sockel && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            naechsteSpalte(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            runTagged(QStringLiteral("SOCK-(12) "), [&] { Suche(); });
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
