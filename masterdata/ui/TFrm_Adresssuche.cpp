/*
 * Lets the user pick a customer, supplier or delivery address in a modal dialog by moving the
 * cursor of a table that belongs to the caller. Customers and suppliers share one dialog, driven
 * by an AdressSuche record: the first key typed into the empty field picks number or name order,
 * and key releases then look the text up in the matching column. OK() turns down an address whose
 * lock flag is set. The delivery address dialog also permits editing and settles an open edit
 * before it closes. Small functions run the dialogs and turn the outcome into 1 or 2.
 */
#include "masterdata/ui/TFrm_Adresssuche.h"

#include "masterdata/SearchRules.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/SearchGrid.h"

#include "core/app/Prompts.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

// The values are positional and must follow the field order of AdressSuche. The extern
// declarations in the header give these const objects external linkage; without them each would be
// local to this translation unit.
const AdressSuche KundenSuche{"Suchen nach Kunden", "KD_NUMMER", "KD_SUCHNAME", "KD_SPERRE", "Kunde gesperrt !"};
const AdressSuche LieferSuche{"Suchen nach Lieferer", "LI_NUMMER", "LI_SUCHNAME", "LI_SPERRE", "Lieferant gesperrt !"};

namespace {

// Keys such as Shift or the arrows carry no text, so the size test has to come before at(0).
bool istZiffer(const QKeyEvent* key)
{
    return key->text().size() == 1 && key->text().at(0).isDigit();
}

} // namespace

// Table and settings are kept as references, so both must outlive the dialog.
TFrm_Adresssuche::TFrm_Adresssuche(kh::db::Table& table, const AdressSuche& art, const QString& preset,
                                   QWidget* parent)
    : QDialog(parent)
    , m_table(table)
    , m_art(art)
    , m_preset(preset)
{
    // The choice compares addresses, not contents: a copy of KundenSuche would get the supplier
    // columns and object name.
    const bool kunden = &art == &KundenSuche;
    setObjectName(kunden ? QStringLiteral("Frm_Kundensuche") : QStringLiteral("Frm_Liefersuche"));
    setWindowTitle(QString::fromUtf8(art.caption));
    setSizeGripEnabled(true);

    Ed_Suchfeld = suchfeld(this);
    // The filter sees each key before the line edit does, which the choice of search mode in
    // eventFilter() relies on.
    Ed_Suchfeld->installEventFilter(this);
    Lb_Suchen = new QLabel(QStringLiteral("S&uchen nach Nummer/Suchnamen"), this);
    Lb_Suchen->setBuddy(Ed_Suchfeld);
    DBNavigator1 = new DBNavigator(this, DBNavigator::Moving);
    DBNavigator1->setDataSet(&table);
    if (kunden)
        Grid = suchGrid(this, table,
                        {{"KD_NUMMER", "Kd-Nummer"}, {"KD_SUCHNAME", "Suchname"}, {"KD_NAME1", "Kundenname"},
                         {"KD_NAME2", "Zusatz"}, {"KD_LKZ", "LKZ"}, {"KD_PLZ", "PLZ"}, {"KD_ORT", "Ort"},
                         {"KD_STRASSE", "Strasse"}, {"KD_SAMMELRECHNUNG", "SR-Kz"}, {"KD_SPERRE", "Sperre"}},
                        true, "DBGrid1");
    else
        Grid = suchGrid(this, table,
                        {{"LI_NUMMER", "Nummer"}, {"LI_SUCHNAME", "Suchname"}, {"LI_NAME1", "Lieferantenname"},
                         {"LI_ORT", "Ort"}, {"LI_SPERRE", "Sperre"}},
                        true, "DBGrid1");
    // Needs the finished grid, so it has to follow both branches above.
    DBNavigator1->keepGridOnCursor(Grid);
    // The button gets OK() instead of plain accept(), so that a click passes the same lock check
    // as the keyboard.
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this, QStringLiteral("Abbrechen"), [this] { OK(); });
    BB_OK = knoepfe.ok;
    BB_Cancel = knoepfe.cancel;

    auto* oben = new QHBoxLayout;
    oben->addWidget(Lb_Suchen);
    oben->addWidget(Ed_Suchfeld, 1);
    oben->addWidget(DBNavigator1);
    oben->addWidget(BB_OK);
    oben->addWidget(BB_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(oben);
    layout->addWidget(Grid, 1);
    zentriere(this, 760, 480);
}

int TFrm_Adresssuche::exec()
{
    // The table is closed again on the way out only when the search opened it.
    const bool warOffen = m_table.Active();
    // Every run starts in number mode, whatever an earlier run ended with. Mode and index have to
    // change together, because losgelassen() derives the search column from m_nummer.
    m_nummer = true;
    m_table.setIndexFieldNames(QString::fromLatin1(m_art.nummer));
    if (!m_table.Active())
        m_table.Open();
    Ed_Suchfeld->setText(m_preset);
    Ed_Suchfeld->setCursorPosition(m_preset.size());
    // An empty preset starts no search.
    if (!m_preset.isEmpty())
        LocateBeginntMit(m_table, QString::fromLatin1(m_art.nummer), m_preset);
    zeigeAktuelle(Grid, m_table);
    Ed_Suchfeld->setFocus();
    const int result = QDialog::exec();
    if (!warOffen)
        m_table.Close();
    return result;
}

void TFrm_Adresssuche::OK()
{
    // The lock field is read only when the table is open and has a record; the order of the tests
    // ensures that.
    if (m_table.Active() && !m_table.IsEmpty()
        && m_table.FieldByName(QString::fromLatin1(m_art.sperre)).asBoolean()) {
        showInformation(QString::fromUtf8(m_art.gesperrt));
        // The dialog stays open after the message. Emptying the field also lets the next key
        // choose between number and name search again.
        Ed_Suchfeld->clear();
        return;
    }
    accept();
}

// Splits the work between press and release: the press picks the search mode while the field still
// holds the old text, the release searches once the field holds the new one.
bool TFrm_Adresssuche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Ed_Suchfeld || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress) {
        // Swallowing the press keeps QDialog from reacting to Enter or Escape itself, which would
        // bypass losgelassen() and its call of OK().
        if (istEnter(key->key()) || key->key() == Qt::Key_Escape)
            return true;   // acted on when released
        // The first key into the empty field chooses number or name search.
        if (Ed_Suchfeld->text().isEmpty() && !istNavigationstaste(key->key()) && !key->text().isEmpty()
            && key->key() != Qt::Key_Backspace) {
            // Typing "4" into the empty field gives number mode, typing "M" gives name mode. The
            // mode then holds until a key meets an empty field again.
            m_nummer = istZiffer(key);
            runIgnoringErrors([&] {
                m_table.setIndexFieldNames(QString::fromLatin1(m_nummer ? m_art.nummer : m_art.suchname));
            });
        }
        // The line edit must still receive the key, otherwise the character would not be inserted.
        return false;
    }
    // A held key also produces releases marked as auto-repeat; skipping them leaves one search, at
    // the real release.
    if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
        losgelassen(key->key(), key->text());
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// Tries the released key in turn as a closing key, a navigation key and finally as search input.
void TFrm_Adresssuche::losgelassen(int key, const QString& text)
{
    // The dialog may already be finished here, so neither search nor grid update follows.
    if (schliessendeTaste(this, Ed_Suchfeld, key, [this] { OK(); }))
        return;
    runIgnoringErrors([&] {
        // This return leaves only the lambda; the grid is still brought to the current record
        // below.
        if (navigiere(m_table, key, 10))
            return;
        // In number mode only digits and Backspace search. With "12" in the field, releasing 3
        // looks up "123" and a later Backspace "12" again, while releasing Shift changes nothing.
        if (m_nummer && !(text.size() == 1 && text.at(0).isDigit()) && key != Qt::Key_Backspace)
            return;
        LocateBeginntMit(m_table, QString::fromLatin1(m_nummer ? m_art.nummer : m_art.suchname),
                         Ed_Suchfeld->text());
    });
    zeigeAktuelle(Grid, m_table);
}

int SucheKunden(TDMSTAMM& stamm, const QString& preset)
{
    // Table and settings must belong together, since the column names in KundenSuche are looked up
    // in this table.
    TFrm_Adresssuche w(stamm.TB_Kunden, KundenSuche, preset, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted ? 1 : 2;
}

int SucheLiefer(TDMSTAMM& stamm, const QString& preset)
{
    TFrm_Adresssuche w(stamm.TB_Liefer, LieferSuche, preset, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted ? 1 : 2;
}

// ---- delivery addresses -----------------------------------------------------

TFrm_Lieferadressen::TFrm_Lieferadressen(kh::db::DataSet& adressen, QWidget* parent)
    : QDialog(parent)
    , m_adressen(adressen)
{
    setObjectName(QStringLiteral("Frm_Lieferadressen"));
    setWindowTitle(QStringLiteral("Lieferadressen"));
    setSizeGripEnabled(true);
    DBNavigator1 = new DBNavigator(
        this, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh));
    DBNavigator1->setDataSet(&adressen);
    Grid = suchGrid(this, adressen,
                    {{"LA_NAME1", "Liefername"}, {"LA_NAME2", "Name2"}, {"LA_LKZ", "LKZ"}, {"LA_PLZ", "PLZ"},
                     {"LA_ORT", "Lieferort"}, {"LA_STRASSE", "Strasse"}, {"LA_ILN", "ILN"},
                     {"LA_BEM1", "Bemerkung1"}, {"LA_BEM2", "Bemerkung2"}},
                    false, "DBGrid1");
    // Enter has to be caught at the grid, before the view or the dialog handles it.
    Grid->installEventFilter(this);
    DBNavigator1->keepGridOnCursor(Grid);
    const OkCancelButtons knoepfe = makeOkCancelButtons(this, this);
    BB_OK = knoepfe.ok;
    BB_Cancel = knoepfe.cancel;
    auto* layout = suchLayout(this, {DBNavigator1}, {BB_OK, BB_Cancel});
    layout->addWidget(Grid, 1);
    zentriere(this, 800, 400);
    zeigeAktuelle(Grid, adressen);
}

// Gives Enter two meanings: it accepts the current record while browsing, and moves to another
// column while a record is being edited.
bool TFrm_Lieferadressen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (istEnter(key->key())) {
            if (!m_adressen.isEditing()) {
                accept();
                return true;
            }
            // While editing, Enter walks the columns (Shift+Enter back), wrapping.
            const int n = Grid->model()->columnCount();
            const QModelIndex cur = Grid->currentIndex();
            // Going back is done by adding n - 1, which avoids a negative remainder. With 9
            // columns, Enter in column 8 gives (8 + 1) % 9 = 0, and Shift+Enter in column 0 gives
            // (0 + 8) % 9 = 8. A missing current column (-1) counts as 0.
            const int step = key->modifiers() & Qt::ShiftModifier ? n - 1 : 1;
            Grid->setCurrentIndex(Grid->model()->index(cur.row(), (std::max(cur.column(), 0) + step) % n));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog routes accept() and reject() through done(), so the question about unsaved changes comes
// up for OK and Cancel alike.
void TFrm_Lieferadressen::done(int result)
{
    if (m_adressen.isEditing()) {
        const int antwort = prompts().show(PromptKind::Warning, QString(), QStringLiteral("Änderungen speichern ?"),
                                           PromptYes | PromptNo);
        // Any answer other than Yes discards the edit.
        if (antwort == PromptYes)
            m_adressen.Post();
        else
            m_adressen.Cancel();
    }
    // Comes last so that the record is posted or cancelled before the dialog hides and exec()
    // returns to the caller.
    QDialog::done(result);
}

int LieferAdresseSuchen(kh::db::DataSet& adressen)
{
    // The dialog works directly on the caller's dataset, so edits posted in it remain even when
    // the result is 2.
    TFrm_Lieferadressen w(adressen, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace kh
