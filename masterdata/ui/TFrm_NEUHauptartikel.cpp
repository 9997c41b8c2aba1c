/*
 * Builds the entry mask for a new main article from one field table, binds it to the dataset it is
 * given and asks whether the article is to be created. Showing the mask opens the lookup tables
 * that are still closed and fills the lists from them; finishing it closes just those again. The
 * mask neither appends nor posts: the caller acts on the Accepted or Rejected result. Accepting
 * and rejecting both run through done(), after which a question still waiting in the event queue
 * does nothing.
 */
#include "masterdata/ui/TFrm_NEUHauptartikel.h"

#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kh {

namespace {

struct Feld
{
    const char* label;
    const char* column;
    // Number differs from Edit only in its right alignment; the mask itself does not check the
    // digits.
    enum Kind { Edit, Number, Choice } kind;
};

// The order fixes each field's place in the grid and the order of creation, which Qt takes as the
// initial Tab order.
const Feld kFelder[] = {
    {"Neue Artikel-Nr", "HA_ARTIKELNUMMER", Feld::Edit},
    {"Bezeichnung", "HA_BEZEICHNUNG", Feld::Edit},
    {"Handelsklasse", "HA_HANDELSKLASSE", Feld::Edit},
    {"Herkunft", "HA_HERKUNFT", Feld::Edit},
    {"kg/Stück", "HA_STCK_KG", Feld::Number},
    {"Kaliber", "HA_KALIBER", Feld::Number},
    {"Gewicht", "HA_GEWICHT", Feld::Number},
    {"Steuer EK", "HA_SS_EK", Feld::Choice},
    {"Steuer VK", "HA_SS_VK", Feld::Choice},
    {"Pfandart", "HA_PFANDNR", Feld::Choice},
    {"Versandland", "HA_VERSLAND", Feld::Choice},
    {"Ursprungsland", "HA_ULAND", Feld::Choice},
    {"Markenname", "HA_MARKENNAME", Feld::Edit},
    {"KulturCode", "HA_KULTURCODE", Feld::Edit},
    {"Preisart", "HA_PREISART", Feld::Choice},
    {"Kolli / Palette", "HA_KJEP", Feld::Number},
    {"Qualistufe", "HA_QUALISTUFE", Feld::Number},
    {"Frachtgruppe", "HA_FRACHTGR", Feld::Number},
    {"Kalibrierungsfaktor", "HA_KALFAKT", Feld::Number},
    {"Entgeld /Verpackung", "HA_EJEVL", Feld::Number},
    {"SockelHalle", "HA_SOCKELHALLE", Feld::Number},
};

// The rows of a lookup dataset as choices: key as item data, shown text.
void fill(QComboBox* combo, kh::db::DataSet& ds, const QString& key, const QString& shown)
{
    // A closed dataset or a missing column leaves the list empty and raises no error.
    combo->clear();
    if (!ds.Active())
        return;
    ds.fetchAll();
    kh::db::Field* k = ds.FindField(key);
    kh::db::Field* s = ds.FindField(shown);
    if (!k || !s)
        return;
    const int ki = k->index();
    const int si = s->index();
    for (int row = 0; row < ds.fetchedRowCount(); ++row) {
        const QVariant value = ds.valueAt(row, ki);
        QString text = ds.valueAt(row, si).toString().trimmed();
        // Text keys are trimmed for the item data, so DE followed by blanks becomes DE; other keys
        // keep their own type.
        if (value.typeId() == QMetaType::QString)
            combo->addItem(text, value.toString().trimmed());
        else
            combo->addItem(text, value);
    }
}

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

TFrm_NEUHauptartikel::TFrm_NEUHauptartikel(TDMSTAMM& stamm, TDMBASIS& basis, kh::db::DataSet& hauptartikel,
                                           QWidget* parent)
    : QDialog(parent)
    , m_stamm(stamm)
    , m_basis(basis)
{
    setObjectName(QStringLiteral("Frm_NEUHauptartikel"));
    setWindowTitle(QStringLiteral("Neuerfassung Hauptartikel"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    auto* grid = new QGridLayout;
    int i = 0;
    for (const Feld& f : kFelder) {
        const QString column = QString::fromLatin1(f.column);
        QWidget* w = nullptr;
        if (f.kind == Feld::Choice) {
            auto* combo = new QComboBox(this);
            w = combo;
        } else {
            auto* line = new QLineEdit(this);
            if (f.kind == Feld::Number)
                line->setAlignment(Qt::AlignRight);
            w = line;
        }
        w->setObjectName(QStringLiteral("DB_") + column);
        w->installEventFilter(this);
        Felder.insert(column, w);
        // Eleven rows to a pair of columns, label then field: entry 0 sits in row 0, columns 0 and
        // 1, and entry 11, Ursprungsland, in row 0, columns 2 and 3.
        const int row = i % 11;
        const int col = (i / 11) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(f.label), this), row, col);
        grid->addWidget(w, row, col + 1);
        ++i;
    }
    CB_Pfandart = choice(QStringLiteral("HA_PFANDNR"));
    // These choices are fixed, so they are added once here and not in fillChoices(), with 0, 1 and
    // 2 as item data.
    QComboBox* preisart = choice(QStringLiteral("HA_PREISART"));
    preisart->addItem(QStringLiteral("Kolli"), 0);
    preisart->addItem(QStringLiteral("kg"), 1);
    preisart->addItem(QStringLiteral("Stück"), 2);

    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_Abbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    BB_Abbruch->setObjectName(QStringLiteral("BB_Abbruch"));
    for (QPushButton* b : {BB_OK, BB_Abbruch})
        b->setAutoDefault(false);
    connect(BB_OK, &QPushButton::clicked, this, [this] { Anlegen(); });
    connect(BB_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Abbruch);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    DS_HA = new DataBinder(hauptartikel, this);
    for (auto it = Felder.cbegin(); it != Felder.cend(); ++it) {
        if (auto* combo = qobject_cast<QComboBox*>(it.value()))
            DS_HA->bind(combo, it.key());
        else
            DS_HA->bind(static_cast<QLineEdit*>(it.value()), it.key());
    }
    kh::CentreOnScreen(this);
}

TFrm_NEUHauptartikel::~TFrm_NEUHauptartikel()
{
    // Covers a mask destroyed without done(); after done() the list of opened tables is empty and
    // nothing is closed twice.
    schliessen();
}

QLineEdit* TFrm_NEUHauptartikel::edit(const QString& column)
{
    return qobject_cast<QLineEdit*>(Felder.value(column));
}

QComboBox* TFrm_NEUHauptartikel::choice(const QString& column)
{
    return qobject_cast<QComboBox*>(Felder.value(column));
}

// Opens the closed lookup tables and notes them for schliessen(). Each is noted after its Open(),
// so one that throws is not closed later, while those opened before it are. This has to precede
// fillChoices(), as fill() leaves the list of a closed table empty.
void TFrm_NEUHauptartikel::Oeffnen()
{
    m_geschlossen = false;
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{
             &m_stamm.TB_Pfandart, &m_stamm.TB_Steuer, &m_stamm.Tb_WarenGr, &m_basis.Qy_B_EG}) {
        if (ds->Active())
            continue;
        ds->Open();
        m_geoeffnet.push_back(ds);
    }
    fillChoices();
}

void TFrm_NEUHauptartikel::fillChoices()
{
    fill(choice(QStringLiteral("HA_SS_EK")), m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"));
    fill(choice(QStringLiteral("HA_SS_VK")), m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"));
    fill(CB_Pfandart, m_stamm.TB_Pfandart, QStringLiteral("PF_NUMMER"), QStringLiteral("PF_BEZEICHNUNG"));
    fill(choice(QStringLiteral("HA_VERSLAND")), m_basis.Qy_B_EG, QStringLiteral("KH_IND2"), QStringLiteral("KH_A1"));
    fill(choice(QStringLiteral("HA_ULAND")), m_basis.Qy_B_EG, QStringLiteral("KH_IND2"), QStringLiteral("KH_A1"));
    // Refilling cleared the lists and their selection, so the bound values have to be shown anew.
    DS_HA->refresh();
}

void TFrm_NEUHauptartikel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not reopen the tables or refill the lists.
    if (!event->spontaneous()) {
        FixScreenSolution(this);
        runTagged(QString(), [this] { Oeffnen(); });
        Felder.value(QStringLiteral("HA_ARTIKELNUMMER"))->setFocus();
    }
}

// m_fragt keeps out a second question while the first is open, since the event loop of the box can
// deliver another queued call. m_geschlossen drops a call that arrives after the mask has ended.
// Answering no rejects the whole mask and does not lead back to the entry.
void TFrm_NEUHauptartikel::Anlegen()
{
    if (m_fragt || m_geschlossen)
        return;
    m_fragt = true;
    const bool ja = askYesNo(QStringLiteral("Neuen Hauptartikel anlegen?"));
    m_fragt = false;
    if (ja)
        accept();
    else
        reject();
}

// accept() and reject() both arrive here, so the lookup tables are released for either result
// before the dialog closes.
void TFrm_NEUHauptartikel::done(int result)
{
    schliessen();
    QDialog::done(result);
}

void TFrm_NEUHauptartikel::schliessen()
{
    m_geschlossen = true;
    // Exactly the tables this mask opened; the caller's stay open.
    for (kh::db::DataSet* ds : m_geoeffnet)
        runIgnoringErrors([ds] { ds->Close(); });
    m_geoeffnet.clear();
}

bool TFrm_NEUHauptartikel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter, also the keypad's, moves to the next field and Shift+Enter to the previous one.
        if (isEnter(key)) {
            focusNextPrevChild(!key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    if (watched == CB_Pfandart && event->type() == QEvent::FocusOut && isVisible()) {
        // Leaving the last field of the mask asks at once; the popup of the
        // list and switching windows are no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The call is queued so that the focus change is finished before the modal question opens.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(this, [this] { Anlegen(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kh
