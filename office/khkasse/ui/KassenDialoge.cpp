/*
 * Builds the two modal dialogs of a cash day and turns typed text into checked Currency amounts.
 * Edits run through change signals into Rechnen() or ZaehlungChange() and BB_RechnenClick(), which
 * refresh the read-only totals, and the OK handlers judge the input again before the dialog may
 * close. Event filters make Enter walk through the fields and confirm only on the OK button.
 * Nothing is stored here: the caller reads the amounts back from the fields while the dialog
 * object still exists.
 */
#include "office/khkasse/ui/KassenDialoge.h"

#include "office/khkasse/rules/TDMKASSE.h"

#include "core/app/Prompts.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace kh::kasse {

namespace {

// The field starts at zero, so it holds an amount before the user types. Read-only fields also
// refuse focus, which makes Tab and the Enter handling of both dialogs skip over them.
kh::RechnerEdit* betragFeld(QWidget* parent, const char* name, bool readOnly)
{
    auto* e = new kh::RechnerEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setValue(Currency());
    if (readOnly) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

QString betragText(Currency c) { return c.toGermanString(2, true); }

// Whole counts 0 to 99,999: anything else is not taken into the field.
class ZaehlValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Invalid, not Intermediate, makes the line edit reject the keystroke or paste at once and
        // keep its old text. ZaehlungChange() parses with the same zaehlung(), so field and
        // calculation agree on what a count is.
        return zaehlung(input) ? Acceptable : Invalid;
    }
};

bool gueltigerBetrag(kh::RechnerEdit* e)
{
    // Text that is no amount gives an empty optional and fails, as does a negative amount. Zero
    // passes, so a day can be opened without a deposit.
    const std::optional<Currency> v = e->value();
    return v && *v >= Currency();
}

} // namespace

// --- opening -----------------------------------------------------------------------

TFrm_Anfang::TFrm_Anfang(bool aktuellerTag, Currency vortag, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Anfang"));
    setWindowTitle(aktuellerTag ? QStringLiteral("Anfangsbestand (Aktueller Tag)")
                                : QStringLiteral("Anfangsbestand (Neuer Tag)"));
    Ed_Bar = betragFeld(this, "Ed_Bar", false);
    Ed_Vortag = betragFeld(this, "Ed_Vortag", true);
    Ed_Vortag->setStyleSheet(QStringLiteral("background: #ffffc0"));
    Ed_Anfang = betragFeld(this, "Ed_Anfang", true);
    Ed_Vortag->setValue(vortag);
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    // With autoDefault on, QDialog would let Enter press a button from another field. Off, Enter
    // is left to eventFilter().
    BB_OK->setAutoDefault(false);
    BB_Abbrechen->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Bareinlage"), Ed_Bar);
    form->addRow(QStringLiteral("letzter Kassenbestand"), Ed_Vortag);
    form->addRow(QStringLiteral("Anfangsbestand"), Ed_Anfang);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Abbrechen);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Bestandswert der Kasse eingeben !"), this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(Ed_Bar, &QLineEdit::textChanged, this, [this] { Rechnen(); });
    connect(BB_OK, &QPushButton::clicked, this, [this] { BB_OKClick(); });
    connect(BB_Abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(Ed_Bar), static_cast<QWidget*>(BB_OK)})
        w->installEventFilter(this);
    // Ed_Bar got its zero before textChanged was connected, so the first total has to be worked
    // out by hand here. With a previous balance of 100.00 the dialog opens showing 100.00.
    Rechnen();
    Ed_Bar->setFocus();
    Ed_Bar->selectAll();
}

void TFrm_Anfang::Rechnen()
{
    // Previous balance plus deposit: 100.00 and 50.00 show 150.00. While the deposit can't be read
    // as an amount the total goes blank, so no stale sum stands beside it.
    const std::optional<Currency> bar = Ed_Bar->value();
    Ed_Anfang->setText(bar ? betragText(Ed_Vortag->value().value_or(Currency()) + *bar) : QString());
}

void TFrm_Anfang::BB_OKClick()
{
    if (!gueltigerBetrag(Ed_Bar)) {
        showInformation(MeldungBetragNichtKorrekt);
        Ed_Bar->setFocus();
        return;
    }
    // The 1 equals QDialog::Accepted and is what the caller of ShowAnfangsbestand() compares with;
    // reject() from the cancel button gives 0.
    done(1);
}

bool TFrm_Anfang::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == BB_OK) {
                BB_OKClick();
                return true;
            }
            // Enter moves on like Tab and Shift+Enter moves back. Returning true uses up the key,
            // so neither the field nor the dialog acts on it a second time.
            focusNextPrevChild(!(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int ShowAnfangsbestand(bool aktuellerTag, Currency vortag, Currency& bareinlage, Currency& letzterBestand,
                       QWidget* parent)
{
    TFrm_Anfang dialog(aktuellerTag, vortag, parent);
    const int result = dialog.exec();
    // Both outputs are written after a cancel too, with an unreadable deposit turned into zero, so
    // the caller must look at the result before using them.
    bareinlage = dialog.Ed_Bar->value().value_or(Currency()).rounded(4);
    letzterBestand = dialog.Ed_Vortag->value().value_or(Currency()).rounded(4);
    return result;
}

// --- closing -----------------------------------------------------------------------

TFrm_Ende::TFrm_Ende(Currency soll, QWidget* parent) : QDialog(parent), m_soll(soll)
{
    setObjectName(QStringLiteral("Frm_Ende"));
    setWindowTitle(QStringLiteral("Kassenabschluß"));
    auto* grid = new QGridLayout;
    const auto& st = stueckelungen();
    // The row number i is the one key for a denomination: it picks the entry in stueckelungen(),
    // the slot in both field arrays and the grid row, and is handed to ZaehlungChange(). These
    // must stay in step.
    for (int i = 0; i < AnzahlStueckelungen; ++i) {
        auto* z = new kh::RechnerEdit(this);
        z->setObjectName(QLatin1String(st[size_t(i)].zaehlFeld));
        z->setDecimals(0);
        z->setValidator(new ZaehlValidator(z));
        z->installEventFilter(this);
        Zaehlfelder[size_t(i)] = z;
        Wertfelder[size_t(i)] = betragFeld(this, st[size_t(i)].wertFeld, true);
        grid->addWidget(new QLabel(QString::fromUtf8(st[size_t(i)].label), this), i, 0);
        grid->addWidget(z, i, 1);
        grid->addWidget(Wertfelder[size_t(i)], i, 2);
        // The handler writes to Ed_Kasse, Ed_Ende and ED_Bar, which are created after this loop.
        // No count may therefore be set between this connect and their creation.
        connect(z, &QLineEdit::textChanged, this, [this, i] { ZaehlungChange(i); });
    }
    Ed_Kasse = betragFeld(this, "Ed_Kasse", false);
    ED_Bar = betragFeld(this, "ED_Bar", false);
    Ed_Ende = betragFeld(this, "Ed_Ende", true);
    Ed_SOLL = betragFeld(this, "Ed_SOLL", true);
    Ed_SOLL->setText(betragText(soll));
    for (QWidget* w : {static_cast<QWidget*>(Ed_Kasse), static_cast<QWidget*>(ED_Bar)})
        w->installEventFilter(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kassenbestand"), Ed_Kasse);
    form->addRow(QStringLiteral("Barentnahme"), ED_Bar);
    form->addRow(QStringLiteral("Endbestand"), Ed_Ende);
    form->addRow(QStringLiteral("SOLL-Bestand"), Ed_SOLL);
    // Tab order follows creation, not the layout. BB_OK is made first so that Enter in ED_Bar
    // leads to it, although BB_Rechnen stands further left.
    BB_OK = new QPushButton(QStringLiteral("Kassenabschluß"), this);
    BB_Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BB_Rechnen = new QPushButton(QStringLiteral("Rechnen"), this);
    for (QPushButton* b : {BB_OK, BB_Abbrechen, BB_Rechnen})
        b->setAutoDefault(false);
    BB_OK->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BB_Rechnen);
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Abbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // textEdited fires for typing but not for setText(). The total written by ZaehlungChange()
    // thus doesn't trigger this path; that method calls BB_RechnenClick() itself.
    connect(Ed_Kasse, &QLineEdit::textEdited, this, [this] { BB_RechnenClick(); });
    connect(ED_Bar, &QLineEdit::textChanged, this, [this] { BB_RechnenClick(); });
    connect(BB_Rechnen, &QPushButton::clicked, this, [this] { BB_RechnenClick(); });
    connect(BB_OK, &QPushButton::clicked, this, [this] { BB_OKClick(); });
    connect(BB_Abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the value column and the totals once, as no change signal has come from the count
    // fields yet.
    for (int i = 0; i < AnzahlStueckelungen; ++i)
        ZaehlungChange(i);
    Zaehlfelder[0]->setFocus();
}

void TFrm_Ende::ZaehlungChange(int index)
{
    const int n = zaehlung(Zaehlfelder[size_t(index)]->text()).value_or(0);
    Wertfelder[size_t(index)]->setValue(zaehlWert(index, n));
    // The total is summed anew from all count fields instead of adjusted by the difference, so it
    // can't drift. A "Kassenbestand" typed by hand is overwritten at the next change of a count.
    Zaehlungen z{};
    for (int i = 0; i < AnzahlStueckelungen; ++i)
        z[size_t(i)] = zaehlung(Zaehlfelder[size_t(i)]->text()).value_or(0);
    Ed_Kasse->setText(betragText(kh::kasse::kassenbestand(z)));
    BB_RechnenClick();
}

void TFrm_Ende::BB_RechnenClick()
{
    const std::optional<Currency> k = Ed_Kasse->value(), b = ED_Bar->value();
    // Counted cash less withdrawal: 500.00 and 200.00 leave 300.00. If either field holds no
    // amount the result is blank.
    Ed_Ende->setText(k && b ? betragText(*k - *b) : QString());
}

void TFrm_Ende::BB_OKClick()
{
    const std::optional<Currency> k = Ed_Kasse->value(), b = ED_Bar->value();
    // The optionals are tested before they are dereferenced, so this order must stay. A withdrawal
    // of 500.00 from 500.00 passes and leaves nothing; 600.00 is refused because the rest would be
    // negative.
    if (!k || !b || *b < Currency() || *k < Currency() || *k - *b < Currency()) {
        showInformation(MeldungBetragNichtKorrekt);
        ED_Bar->setFocus();
        return;
    }
    // Compared to the cent, since Currency can carry finer fractions: a count of 499.99 against a
    // book balance of 500.00 is refused and the dialog stays open for a recount.
    if (k->rounded(2) != m_soll.rounded(2)) {
        prompts().show(PromptKind::Confirmation, {}, MeldungSollAbweichung, PromptOk);
        return;
    }
    accept();
}

bool TFrm_Ende::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter on BB_OK has to be caught before the general Enter case below, which would merely
        // move the focus on. Up and Down still leave the button like a field.
        if (enter && watched == BB_OK) {
            BB_OKClick();
            return true;
        }
        if (enter || k->key() == Qt::Key_Down) {
            focusNextPrevChild(true);
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            focusNextPrevChild(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kh::kasse
