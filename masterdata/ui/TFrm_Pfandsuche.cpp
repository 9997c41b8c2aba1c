/*
 * Lets the user pick a deposit type by moving the cursor of the shared table TB_Pfandart.
 * Navigator, grid and search field all act on that one cursor, and the dialog keeps no selection
 * of its own. Keys in the search field pass through eventFilter, which drops unwanted ones on
 * press and hands each release to suchfeldLosgelassen, where the cursor moves or the dialog
 * closes. SuchePfandkiste opens the table if needed, runs the dialog and returns its result; the
 * caller then reads the table's current row.
 */
#include "masterdata/ui/TFrm_Pfandsuche.h"
#include "core/ui/DBNavigator.h"

#include "masterdata/TDMSTAMM.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kh {

namespace {

// Field names and titles in display order. The constructor takes both the column list and the
// headings from here, so a new column needs only a new entry.
const struct
{
    const char* field;
    const char* title;
} kSpalten[] = {
    {"PF_NUMMER", "Nummer"},     {"PF_BEZEICHNUNG", "Bezeichnung"}, {"PF_PREIS", "Preis"},
    {"PF_EKMENGE", "EK-Menge"},  {"PF_VKMENGE", "VK-Menge"},       {"PF_BESTAND", "Bestand"},
    {"PF_SS_EK", "SS-EK"},       {"PF_SS_VK", "SS-VK"},            {"PF_PFANDOK", "OK"},
};

} // namespace

// Uses the table as it stands and does not open it; SuchePfandkiste does that beforehand.
TFrm_Pfandsuche::TFrm_Pfandsuche(TDMSTAMM& stamm, QWidget* parent)
    : QDialog(parent)
    , m_stamm(stamm)
{
    setObjectName(QStringLiteral("Frm_Pfandsuche"));
    setWindowTitle(QStringLiteral("Pfandkisten suchen"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    kh::db::DataSet& pfand = m_stamm.TB_Pfandart;
    // Moving only: the search picks a deposit type, it changes none.
    DBNavigator1 = new DBNavigator(this, DBNavigator::Moving);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSet(&pfand);

    DBG_Pfand = new DBGrid(this);
    DBG_Pfand->setObjectName(QStringLiteral("DBG_Pfand"));
    auto* model = new kh::db::DataSetModel(pfand, DBG_Pfand);
    model->setReadOnly(true);
    QStringList spalten;
    for (const auto& s : kSpalten) {
        spalten << QString::fromLatin1(s.field);
        model->setColumnTitle(QString::fromLatin1(s.field), QString::fromLatin1(s.title));
    }
    model->setColumns(spalten);
    DBG_Pfand->setModel(model);
    // The grid shows the table's current row, and a row chosen in the grid becomes it.
    moveCursorWithGrid(DBG_Pfand, pfand);
    DBNavigator1->keepGridOnCursor(DBG_Pfand);
    Ed_Suchfeld = new QLineEdit(this);
    Ed_Suchfeld->setObjectName(QStringLiteral("Ed_Suchfeld"));
    QPalette aqua = Ed_Suchfeld->palette();
    aqua.setColor(QPalette::Base, QColor(0, 255, 255));
    Ed_Suchfeld->setPalette(aqua);
    // The filter sees the keys before the field and the dialog do, which is what lets it hold back
    // Enter and Escape.
    Ed_Suchfeld->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("S&uchen nach Nummer"), this);
    // Makes Alt+U, from the marked letter in the label, jump to the search field.
    label->setBuddy(Ed_Suchfeld);

    const OkCancelButtons buttons = makeOkCancelButtons(this, this);
    BB_OK = buttons.ok;
    BB_Cancel = buttons.cancel;

    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label);
    bottom->addWidget(Ed_Suchfeld);
    bottom->addStretch(1);
    bottom->addWidget(BB_OK);
    bottom->addWidget(BB_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBG_Pfand, 1);
    layout->addLayout(bottom);
    resize(750, 520);
    kh::CentreOnScreen(this);
    showCursorRow(DBG_Pfand, pfand);
    Ed_Suchfeld->setFocus();
}

// Returning true swallows an event, returning false lets the field handle it as usual. Events of
// other objects, and other event types, go to QDialog.
bool TFrm_Pfandsuche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Ed_Suchfeld)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Escape act when the key is released.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return true;
        // Only digits and backspace are typed.
        const QString text = key->text();
        // Keys without text, such as the arrows, pass through. With text, a single digit passes:
        // "7" does, "a" does not. Backspace needs its own test because it can carry a control
        // character as text.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace && !(text.size() == 1 && text.at(0).isDigit()))
            return true;
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key can produce a series of repeated releases. Only the real one counts, so
        // holding Down moves a single row.
        if (!key->isAutoRepeat())
            suchfeldLosgelassen(key->key());
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs on release, when the field already contains the typed digit, so the default branch reads
// the complete number. The returns leave only the lambda; the grid is brought to the cursor row in
// every case, also after an error that was ignored.
void TFrm_Pfandsuche::suchfeldLosgelassen(int key)
{
    kh::db::DataSet& pfand = m_stamm.TB_Pfandart;
    runIgnoringErrors([&] {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With an empty field Enter does nothing and the dialog stays open.
            if (!Ed_Suchfeld->text().isEmpty())
                accept();
            return;
        case Qt::Key_Escape:
            reject();
            return;
        case Qt::Key_PageUp:
            pfand.First();
            break;
        case Qt::Key_PageDown:
            pfand.Last();
            break;
        case Qt::Key_Up:
            pfand.Prior();
            break;
        case Qt::Key_Down:
            pfand.Next();
            break;
        default: {
            bool ok = false;
            // The search follows each digit: typing 1 and then 2 looks for number 1 and then for
            // 12. An empty field or a number too large for int leaves ok false, and the cursor
            // stays where it is.
            const int nummer = Ed_Suchfeld->text().toInt(&ok);
            if (ok)
                pfand.Locate(QStringLiteral("PF_NUMMER"), nummer);
            break;
        }
        }
    });
    showCursorRow(DBG_Pfand, pfand);
}

// The search moves the cursor of the shared table even if the user cancels, and the former row is
// not restored. Callers should use the current row only after QDialog::Accepted.
int SuchePfandkiste(TDMSTAMM& stamm)
{
    // The answer is the table's current row, so the table stays open afterwards.
    if (!stamm.TB_Pfandart.Active())
        stamm.TB_Pfandart.Open();
    TFrm_Pfandsuche window(stamm, QApplication::activeWindow());
    return window.exec();
}

int SuchePfandkiste()
{
    // Without a master-data module the answer is the same as for a cancelled search, so callers
    // need no separate test.
    return DMSTAMM ? SuchePfandkiste(*DMSTAMM) : QDialog::Rejected;
}

} // namespace kh
