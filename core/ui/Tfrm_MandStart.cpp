/*
 * Lets the user pick one tenant from a read-only grid and hands back its number as text. Showing
 * the dialog opens the list and selects its current row; OK or a double-click stores the number,
 * and done then discards the opened list. The stored result starts as "0", so closing the window
 * by any other way leaves that answer.
 */
#include "core/ui/Tfrm_MandStart.h"

#include "core/app/TenantRegister.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kh {

// Reads number and name directly from the list it refers to, so refresh must follow when the list
// was opened or changed.
class Tfrm_MandStart::Model : public QAbstractTableModel
{
public:
    explicit Model(TenantList& list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {}
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_list.isOpen() ? 0 : m_list.count();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // rowCount() is 0 for a closed list, so an index a view still holds from before yields
        // nothing instead of reaching into missing rows.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        const TenantRecord& r = m_list.rows().at(index.row());
        return index.column() == 0 ? r.nr.trimmed() : r.name.trimmed();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("NR") : QStringLiteral("NAME");
    }

private:
    TenantList& m_list;
};

Tfrm_MandStart::Tfrm_MandStart(TenantList& tenants, QWidget* parent) : QDialog(parent), m_list(tenants)
{
    setWindowTitle(QStringLiteral("Mandanten"));
    setObjectName(QStringLiteral("frm_MandStart"));
    resize(526, 460);
    m_model = new Model(m_list, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("JvDBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    QPalette pal = m_grid->palette();
    pal.setColor(QPalette::AlternateBase, QColor(238, 237, 208));   // 13692398
    m_grid->setPalette(pal);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 40);
    m_grid->setColumnWidth(1, 400);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // BitBtn1Click must come before accept: accept runs done, which discards the list and clears
    // m_open, and after that no number could be read.
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { BitBtn2Click(); reject(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { BitBtn1Click(); accept(); });
}

Tfrm_MandStart::~Tfrm_MandStart()
{
    // Applies when the dialog is destroyed without having passed through done, which clears
    // m_open.
    if (m_open)
        m_list.discard();   // the picker changes no record
}

void Tfrm_MandStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for instance after being hidden; the list is opened
    // again only when it is not open.
    if (!m_open)
        FormActivate();
}

void Tfrm_MandStart::FormActivate()
{
    m_open = m_list.open();
    m_model->refresh();
    // A list without a current row answers a negative number, which selects the first row.
    if (m_open && m_list.count() > 0)
        m_grid->selectRow(std::max(0, m_list.currentRow()));
}

// On a closed or empty list m_result keeps its value, so OK then answers "0".
void Tfrm_MandStart::BitBtn1Click()
{
    if (!m_open || m_list.count() == 0)
        return;
    const QModelIndex cur = m_grid->currentIndex();
    // The row marked in the grid counts; without one the list's current row is taken, or row 0.
    const int row = cur.isValid() ? cur.row() : std::max(0, m_list.currentRow());
    if (row >= 0 && row < m_list.count())
        m_result = m_list.rows().at(row).nr.trimmed();
}

void Tfrm_MandStart::BitBtn2Click() { m_result = QStringLiteral("0"); }

// accept and reject both end here, so the list is discarded once for either. Clearing m_open keeps
// the destructor from discarding it again.
void Tfrm_MandStart::done(int r)
{
    if (m_open) {
        m_list.discard();
        m_open = false;
    }
    QDialog::done(r);
}

QString ShowMandStart(TenantList& tenants, QWidget* parent)
{
    Tfrm_MandStart dialog(tenants, parent);
    dialog.exec();
    return dialog.result();
}

} // namespace kh
