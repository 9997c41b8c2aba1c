/*
 * Lets the user mark purchase delivery notes and has the module gather them into collective
 * invoices. The tables are not touched until the first activation while visible, which tests and
 * opens them and then attaches grids and navigator; FormClose detaches the navigator and closes
 * the tables. A search by supplier number moves the cursor of the note table, and a row change in
 * the note grid refreshes the supplier fields. Marked notes are passed on by their BE_LFDNR
 * values. The module is held by reference and must outlive the window.
 */
#include "documentflow/ui/TFrm_SammelREEK.h"

#include "documentflow/TDMSAMMELEK.h"
#include "documentflow/ui/CollectiveWindowParts.h"
#include "documentflow/ui/ProgressWindow.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridCursor.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/UiServices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Entry i fills DBEdit[i], so this order is also the order on screen.
const char* const kLieferFelder[5] = {"LI_NAME1", "LI_NAME2", "LI_STRASSE", "LI_PLZ", "LI_ORT"};

} // namespace

TFrm_SammelREEK::TFrm_SammelREEK(TDMSAMMELEK& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    runTagged(QStringLiteral("SREK-(0) "), [&] {
        setObjectName(QStringLiteral("Frm_SammelREEK"));
        DesignWidth = 710;
        DesignHeight = 510;
        auto* body = new QVBoxLayout(Client);
        auto* top = new QHBoxLayout;
        SB_Start = new QPushButton(QStringLiteral("&Sammelbelege erstellen"), Client);
        SB_Start->setObjectName(QStringLiteral("SB_Start"));
        DBNavigator1 = new DBNavigator(Client, DBNavigator::Moving);
        CE_LIEFER = new QLineEdit(Client);
        CE_LIEFER->setObjectName(QStringLiteral("CE_LIEFER"));
        // Routes the keys of this field through eventFilter, which handles F4 and Enter and limits
        // typing to digits.
        CE_LIEFER->installEventFilter(this);
        CE_LIEFERButton = new QToolButton(Client);
        CE_LIEFERButton->setObjectName(QStringLiteral("CE_LIEFERButton"));
        CE_LIEFERButton->setText(QStringLiteral("..."));
        // Clicking the button leaves the keyboard focus where it was, normally in the number
        // field.
        CE_LIEFERButton->setFocusPolicy(Qt::NoFocus);
        connect(CE_LIEFERButton, &QToolButton::clicked, this, [this] { CE_LIEFERButtonClick(); });
        Animate1 = new QLabel(QStringLiteral("..."), Client);
        Animate1->setVisible(false);
        top->addWidget(SB_Start);
        top->addWidget(DBNavigator1);
        top->addWidget(new QLabel(QStringLiteral("Lieferant suchen"), Client));
        top->addWidget(CE_LIEFER);
        top->addWidget(CE_LIEFERButton);
        top->addWidget(Animate1);
        top->addStretch(1);
        body->addLayout(top);

        auto* info = new QGridLayout;
        info->addWidget(new QLabel(QStringLiteral("Lieferanteninformation"), Client), 0, 0);
        for (int i = 0; i < 5; ++i) {
            DBEdit[i] = new QLineEdit(Client);
            DBEdit[i]->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
            DBEdit[i]->setReadOnly(true);
            // Three fields to a line below the caption: i = 2 lands in row 1, column 2, and i = 3
            // (LI_PLZ) in row 2, column 0.
            info->addWidget(DBEdit[i], 1 + i / 3, i % 3);
        }
        body->addLayout(info);

        auto* grids = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        DBG_Belege = new DBGrid(Client);
        DBG_Belege->setObjectName(QStringLiteral("DBG_Belege"));
        DBG_Belege->setSelectionBehavior(QAbstractItemView::SelectRows);
        DBG_Belege->setSelectionMode(QAbstractItemView::ExtendedSelection);
        DBG_BelegPos = new DBGrid(Client);
        DBG_BelegPos->setObjectName(QStringLiteral("DBG_BelegPos"));
        for (DBGrid* g : {DBG_Belege, DBG_BelegPos})
            g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        left->addWidget(DBG_Belege, 2);
        left->addWidget(DBG_BelegPos, 1);
        grids->addLayout(left, 3);
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("Sammelbelege"), Client));
        Lb_Belege = new QListWidget(Client);
        Lb_Belege->setObjectName(QStringLiteral("Lb_Belege"));
        right->addWidget(Lb_Belege);
        grids->addLayout(right, 1);
        body->addLayout(grids, 1);
        // SB_StartClick does no error handling of its own, so the wrapper is put around it here; a
        // direct caller gets its exceptions.
        connect(SB_Start, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SB_StartClick(); }); });
    });
}

TFrm_SammelREEK::~TFrm_SammelREEK() = default;

void TFrm_SammelREEK::showSupplier()
{
    // Shows whichever record the supplier table stands on; it doesn't search for the note's
    // supplier. A closed or empty table blanks the fields.
    kh::db::DataSet& li = m_module.Tb_Liefer;
    for (int i = 0; i < 5; ++i)
        DBEdit[i]->setText(li.Active() && !li.IsEmpty() ? li.FieldByName(QString::fromLatin1(kLieferFelder[i])).asString()
                                                         : QString());
}

void TFrm_SammelREEK::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Activation comes again whenever the user returns from another window, but tables and models
    // are to be set up once. A call before the window is visible doesn't use up that one time.
    if (m_activated || !isVisible())
        return;
    // Set before the notice is shown, because closing the notice can activate this window again.
    m_activated = true;
    runTagged(QStringLiteral("SREK-(1) "), [this] {
        ShowHinweis(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        Animate1->setVisible(true);
        bool ok = false;
        try {
            ok = m_module.TabellenTest();
            if (ok)
                m_module.OpenTables();
        } catch (const kh::db::DbError& e) {
            // Only lock errors are held back. Any other database error leaves the whole step, so
            // no models are attached.
            if (!e.isLockError())
                throw;
        }
        Animate1->setVisible(false);
        if (!ok) {
            reportTablesNotExclusive(SB_Start);
            // The tables are opened even without exclusive access, since the grids below need
            // them.
            m_module.OpenTables();
        }
        DBG_Belege->setModel(readOnlyModel(
            m_module.Tb_EKBelege,
            {{"BE_BELEGART", "Art"}, {"BE_ADRESSNR", "Adress.-Nr."}, {"BE_DATUM", "Beleg-Datum"},
             {"BE_NUMMER", "Belegnummer"}, {"BE_NETTO", "Nettobetrag"}, {"BE_BRUTTO", "Bruttobetrag"}},
            DBG_Belege));
        moveCursorWithGrid(DBG_Belege, m_module.Tb_EKBelege);
        DBG_BelegPos->setModel(readOnlyModel(
            m_module.Tb_EKBelegPos,
            {{"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"},
             {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "Stück/Kg"}, {"BP_MENGE", "Menge"},
             {"BP_EINZELPREIS", "Einz.-Preis"}, {"BP_NETTO", "Nettobetrag"}},
            DBG_BelegPos));
        // Has to follow setModel, which gives the grid a new selection model; a connection made
        // earlier would miss the row changes.
        connect(DBG_Belege->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showSupplier(); });
        DBNavigator1->setDataSet(&m_module.Tb_EKBelege);
        InitFormular(this);
        // First fill, for the row the tables stand on after opening.
        showSupplier();
    });
}

void TFrm_SammelREEK::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("SREK-(2) "), [this] {
        // Detached before the tables close, so the navigator doesn't stay tied to a closed table.
        DBNavigator1->setDataSet(nullptr);
        m_module.CloseTables();
    });
}

QList<qint64> TFrm_SammelREEK::markierteBelege() const
{
    QList<qint64> out;
    kh::db::DataSet& be = m_module.Tb_EKBelege;
    const int idx = be.fieldNames().indexOf(QStringLiteral("BE_LFDNR"));
    // Grid row numbers serve directly as dataset rows, so grid and table must have the same order.
    // Reading by row leaves the cursor in place; without marks the result is empty.
    for (int r : selectedRows(DBG_Belege))
        out << be.valueAt(r, idx).toLongLong();
    return out;
}

void TFrm_SammelREEK::SB_StartClick()
{
    // Collected before the run, which can change the table and with it the row numbers behind the
    // marks.
    const QList<qint64> marked = markierteBelege();
    m_module.Sammelrechnung(marked, progressWindow(QStringLiteral("Sammelrechnung")));
    // Adds to the list, so entries of earlier runs stay visible.
    Lb_Belege->addItems(m_module.Belege);
    // There is no selection model before the first activation has attached one. Clearing the marks
    // keeps a second click from passing the same notes again.
    if (DBG_Belege->selectionModel())
        DBG_Belege->selectionModel()->clearSelection();
}

void TFrm_SammelREEK::CE_LIEFERButtonClick()
{
    if (!SucheLiefer)
        return;
    runTagged(QString(), [this] {
        const QVariant nummer = SucheLiefer();
        // Null means nothing was chosen; the number field then keeps its text.
        if (nummer.isNull())
            return;
        CE_LIEFER->setText(nummer.toString());
        // The grid is moved only on a hit; otherwise it stays on its row.
        if (m_module.SucheLieferant(nummer.toLongLong()))
            showCursorRow(DBG_Belege, m_module.Tb_EKBelege);
    });
}

bool TFrm_SammelREEK::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CE_LIEFER && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4) {
            CE_LIEFERButtonClick();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            bool ok = false;
            // Empty or too large input makes ok false, and the search is then skipped.
            const qint64 nr = CE_LIEFER->text().toLongLong(&ok);
            bool found = false;
            // An error in the search counts as not found, because found is assigned only when the
            // call returns.
            runIgnoringErrors([&] { found = ok && m_module.SucheLieferant(nr); });
            if (found) {
                showCursorRow(DBG_Belege, m_module.Tb_EKBelege);
                DBG_Belege->setFocus();
            }
            // Enter is used up even without a hit. Passed on, it could press the dialog's default
            // button and start the collective run.
            return true;
        }
        // Keys without text, such as the arrows, pass through: "7" is accepted, "a" or "," is
        // swallowed.
        const QString t = key->text();
        // Only digits and Backspace are typed.
        if (key->key() != Qt::Key_Backspace && !t.isEmpty() && !(t.size() == 1 && t.at(0).isDigit()))
            return true;
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
