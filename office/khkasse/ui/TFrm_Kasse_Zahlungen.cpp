// The page "Zahlungen" of the cash book window: the selection, the list of
// cash payments not yet in the cash book and their take-over.
#include "office/khkasse/ui/TFrm_Kasse.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/PickKey.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh::kasse {

// Builds the page top down: selection, payment kinds and buttons above, navigator and grid below.
// Several signal handlers use BB_Uebernahme, which stays null until it is created further down, so
// nothing before that point may set off one of them. The start values are therefore written while
// no handler is connected or by calls that do not emit the connected signal.
void TFrm_Kasse::buildPayments(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* rg = new QGroupBox(page);
    auto* rl = new QVBoxLayout(rg);
    const char* captions[] = {"Alle übernehmen", "Kundenselektion", "Lieferantenselektion"};
    for (int i = 0; i < 3; ++i) {
        RG_ZahlArt[i] = new QRadioButton(QString::fromUtf8(captions[i]), rg);
        rl->addWidget(RG_ZahlArt[i]);
        connect(RG_ZahlArt[i], &QRadioButton::clicked, this, [this, i] { RG_ZahlArtClick(i); });
    }
    // setChecked does not emit clicked, so RG_ZahlArtClick does not run here, where GB_ADR and
    // BB_Uebernahme are still null.
    RG_ZahlArt[0]->setChecked(true);
    GB_ADR = new QGroupBox(page);
    auto* af = new QGridLayout(GB_ADR);
    ST_Von = new QLabel(QStringLiteral("Von KD-Nr."), GB_ADR);
    ST_Bis = new QLabel(QStringLiteral("Bis KD-Nr."), GB_ADR);
    ED_VON = new QLineEdit(GB_ADR);
    ED_VON->setObjectName(QStringLiteral("ED_VON"));
    ED_BIS = new QLineEdit(GB_ADR);
    ED_BIS->setObjectName(QStringLiteral("ED_BIS"));
    // Both texts are set before textChanged is connected below; the other way round the handler
    // would use the null BB_Uebernahme.
    ED_VON->setText(QStringLiteral("0"));
    ED_BIS->setText(QStringLiteral("99999"));
    for (QLineEdit* e : {ED_VON, ED_BIS}) {
        // Digits only; the pattern also accepts an empty field, so a range end can reach
        // BB_AnsichtClick as an empty text.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        connect(e, &QLineEdit::textChanged, this, [this] { BB_Uebernahme->setEnabled(false); });
        kh::onF4(e, [this, e] { adresseWaehlen(e); });
    }
    ED_VONButton = ED_VON->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    ED_VONButton->setObjectName(QStringLiteral("ED_VONButton"));
    ED_BISButton = ED_BIS->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    ED_BISButton->setObjectName(QStringLiteral("ED_BISButton"));
    connect(ED_VONButton, &QAction::triggered, this, [this] { ED_VONButtonClick(); });
    connect(ED_BISButton, &QAction::triggered, this, [this] { ED_BISButtonClick(); });
    af->addWidget(ST_Von, 0, 0);
    af->addWidget(ED_VON, 0, 1);
    af->addWidget(ST_Bis, 1, 0);
    af->addWidget(ED_BIS, 1, 1);
    // Matches the preselected "Alle übernehmen": the number range shows only once customers or
    // suppliers are chosen.
    GB_ADR->setVisible(false);
    CB_NurDatum = new QCheckBox(QStringLiteral("Nur Zahlungen bis aktuellem Datum"), page);
    CB_NurDatum->setChecked(true);
    connect(CB_NurDatum, &QCheckBox::clicked, this, [this] { BB_Uebernahme->setEnabled(false); });
    auto* za = new QGroupBox(QStringLiteral("Zahlarten"), page);
    auto* zl = new QVBoxLayout(za);
    CB_Zahlarten = new QListWidget(za);
    CB_Zahlarten->setObjectName(QStringLiteral("CB_Zahlarten"));
    zl->addWidget(CB_Zahlarten);
    auto* buttons = new QVBoxLayout;
    BB_Ansicht = new QPushButton(QStringLiteral("Zahlungen einlesen"), page);
    BB_Ansicht->setToolTip(QStringLiteral("Aktualisiert die Ansicht der aktuellen Zahlungen"));
    BB_Uebernahme = new QPushButton(QStringLiteral("Zahlungen übernehmen !"), page);
    BB_Uebernahme->setToolTip(QStringLiteral("übernimmt Zahlungen ins Kassenbuch"));
    // Stays disabled until BB_AnsichtClick has found rows, so a take-over follows a listing.
    BB_Uebernahme->setEnabled(false);
    SB_CheckALL = new QPushButton(QStringLiteral("Alle markieren"), page);
    SB_uncheckALL = new QPushButton(QStringLiteral("Keine markieren"), page);
    for (QPushButton* b : {BB_Ansicht, BB_Uebernahme, SB_CheckALL, SB_uncheckALL}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addWidget(CB_NurDatum);
    top->addWidget(rg);
    top->addWidget(GB_ADR);
    top->addWidget(za, 1);
    top->addLayout(buttons);
    layout->addLayout(top);
    // The mark "X" is the only column the user changes (in the memory copy only).
    auto* payments = new kh::TCheckDBGrid(page);
    payments->setObjectName(QStringLiteral("DBU_Zahlungen"));
    payments->Columns(QStringLiteral("ZA_KASSE")).setCheck(true);
    for (const char* f : {"ZA_LFDNR", "ZA_ZAHLNR", "ZA_ADRESSNR", "ZA_BELEG", "ZA_BELEGDATUM", "ZA_ZAHLBETRAG",
                          "ZA_HINWEIS", "ZA_TEXT"})
        payments->Columns(QLatin1String(f)).setReadOnly(true);
    DBU_Zahlungen = payments;
    auto* gridBar = new QHBoxLayout;
    DBNavigator2 = new kh::DBNavigator(page, kh::DBNavigator::Moving);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->keepGridOnCursor(DBU_Zahlungen);
    SpeedButton1 = new QToolButton(page);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    SpeedButton1->setAutoRaise(true);
    // A click on the info button leaves the keyboard focus where it was.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    gridBar->addWidget(DBNavigator2);
    gridBar->addWidget(SpeedButton1);
    gridBar->addStretch();
    layout->addLayout(gridBar);
    layout->addWidget(DBU_Zahlungen, 1);
    connect(BB_Ansicht, &QPushButton::clicked, this, [this] { BB_AnsichtClick(); });
    connect(BB_Uebernahme, &QPushButton::clicked, this, [this] { BB_UebernahmeClick(); });
    // The page exists independently of the data module, hence the test of m_kasse at click time.
    connect(SB_CheckALL, &QPushButton::clicked, this, [this] {
        if (m_kasse)
            m_kasse->AlleMarkieren(true);
    });
    connect(SB_uncheckALL, &QPushButton::clicked, this, [this] {
        if (m_kasse)
            m_kasse->AlleMarkieren(false);
    });
}

// The index is the button's place in RG_ZahlArt: 0 all, 1 customers, 2 suppliers. For 0 the labels
// keep their last wording, which is not seen because the group is hidden; the numbers in the
// fields stay for the next choice.
void TFrm_Kasse::RG_ZahlArtClick(int auswahl)
{
    GB_ADR->setVisible(auswahl != 0);
    if (auswahl == 1) {
        ST_Von->setText(QStringLiteral("Von Kunden-Nr."));
        ST_Bis->setText(QStringLiteral("Bis Kunden-Nr."));
    } else if (auswahl == 2) {
        ST_Von->setText(QStringLiteral("Von Liefer-Nr."));
        ST_Bis->setText(QStringLiteral("Bis Liefer-Nr."));
    }
    // The rows in the grid were read for the former choice, so they must be read again before they
    // can be taken over.
    BB_Uebernahme->setEnabled(false);
}

void TFrm_Kasse::ED_VONButtonClick()
{
    adresseWaehlen(ED_VON);
}

void TFrm_Kasse::ED_BISButtonClick()
{
    adresseWaehlen(ED_BIS);
}

// Shared by F4 and the pick buttons of both range fields; the selected radio button decides which
// list opens.
void TFrm_Kasse::adresseWaehlen(QLineEdit* feld)
{
    const bool kunden = RG_ZahlArt[1]->isChecked();
    // Calling an empty std::function would throw, and with "Alle übernehmen" there is no list to
    // choose from.
    if (!m_hooks.adresseSuchen || !(kunden || RG_ZahlArt[2]->isChecked()))
        return;
    // Errors of the pick list are ignored: the field keeps its text.
    try {
        const QVariant v = m_hooks.adresseSuchen(kunden);
        // A null value means nothing was chosen. A number that differs from the old text fires
        // textChanged, which disables the take-over just as typing does.
        if (!v.isNull())
            feld->setText(v.toString());
    } catch (const std::exception&) {
    }
}

// Hands the selection on the page to the data module, lets it read the payments and shows the
// result. BB_UebernahmeClick calls this too, so it must work from the fields alone and leave
// button, hint and grid matching the new result.
void TFrm_Kasse::BB_AnsichtClick()
{
    if (!m_kasse)
        return;
    // The old model was built on MM_Zahlungen, so it goes before that data set is read anew; the
    // view drops a destroyed model by itself.
    m_payments.reset();
    // Same numbering as the radio buttons: 1 customers, 2 suppliers, otherwise 0 for all.
    m_kasse->Adressauswahl = RG_ZahlArt[1]->isChecked() ? 1 : RG_ZahlArt[2]->isChecked() ? 2 : 0;
    m_kasse->Von = ED_VON->text();
    m_kasse->Bis = ED_BIS->text();
    m_kasse->NurBisDatum = CB_NurDatum->isChecked();
    // The loop only appends, so without clearing, the kinds of the last reading would still be
    // selected. Entries that are not ticked, or whose text yields no number, are left out.
    m_kasse->Zahlarten.clear();
    for (int i = 0; i < CB_Zahlarten->count(); ++i)
        if (CB_Zahlarten->item(i)->checkState() == Qt::Checked)
            if (auto nr = zahlartAusEintrag(CB_Zahlarten->item(i)->text()))
                m_kasse->Zahlarten << *nr;
    // Starts as false so that the take-over stays disabled should the reading break off without a
    // result and runTagged still return.
    bool rows = false;
    runTagged(QString(), [&] { rows = m_kasse->ZahlungenEinlesen(); });
    BB_Uebernahme->setEnabled(rows);
    // Taken after the reading, since the hint shows the statement that has just run; it is set
    // even when no rows were found.
    SpeedButton1->setToolTip(m_kasse->ZahlungenText());
    // An empty but active data set still gets a model, so the grid shows its column titles. When
    // it is not active, m_payments stays null and the grid below is given no model.
    if (m_kasse->MM_Zahlungen.Active()) {
        m_payments = std::make_unique<kh::db::DataSetModel>(m_kasse->MM_Zahlungen);
        m_payments->setColumns({"ZA_KASSE", "ZA_LFDNR", "ZA_ZAHLNR", "ZA_ADRESSNR", "ZA_BELEG", "ZA_BELEGDATUM",
                                "ZA_ZAHLBETRAG", "ZA_HINWEIS", "ZA_TEXT"});
        const std::pair<const char*, const char*> titles[] = {{"ZA_KASSE", "X"}, {"ZA_LFDNR", "LfdNr"},
            {"ZA_ZAHLNR", "ZA"}, {"ZA_ADRESSNR", "Adress-Nr"}, {"ZA_BELEG", "Beleg"}, {"ZA_BELEGDATUM", "Belegdatum"},
            {"ZA_ZAHLBETRAG", "Zahlbetrag"}, {"ZA_HINWEIS", "Hinweis"}, {"ZA_TEXT", "Text"}};
        for (const auto& [f, t] : titles)
            m_payments->setColumnTitle(QLatin1String(f), QString::fromUtf8(t));
    }
    DBU_Zahlungen->setModel(m_payments.get());
    DBNavigator2->updateButtons();
}

// Takes over the listed payments after a confirmation. The checks run from left to right: m_kasse
// must exist before its data set is asked, and an inactive or empty listing ends here without a
// question.
void TFrm_Kasse::BB_UebernahmeClick()
{
    if (!m_kasse || !m_kasse->MM_Zahlungen.Active() || m_kasse->MM_Zahlungen.IsEmpty())
        return;
    if (!askYesNo(QStringLiteral("Noch nicht gebuchten Zahlungen übernehmen ?")))
        return;
    runTagged(QString(), [&] { m_kasse->ZahlungenUebernehmen(); });
    // Reads the list again with the selection as it now stands, so the grid and the button reflect
    // the state after the take-over; the day's display follows because the bookings may have
    // grown.
    BB_AnsichtClick();
    zeigeTag();
}

} // namespace kh::kasse
