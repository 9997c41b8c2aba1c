/*
 * Shows one payment row, optionally with the document it pays, and lets the user change and
 * confirm it. BucheZahlung makes the dialog, locks what may not be changed, runs it and reduces
 * the outcome to 1 or 2. Binders carry values between the controls and the two data sets, while a
 * RowWatch listens to the payment row and keeps the discount controls and hints in step with it.
 * Bt_BuchenClick only checks the amounts and closes the dialog; it does not post the row, so a
 * caller must act on the 1. Both data sets must outlive the dialog.
 */
#include "documentflow/ui/TFrm_ZahlMaske.h"

#include "documentflow/PaymentEntryRules.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kh {

namespace {

// Follows the payment row: every change recomputes the discount hints.
class RowWatch : public kh::db::DataSetListener
{
public:
    explicit RowWatch(std::function<void(const kh::db::Field*)> f) : m_f(std::move(f)) {}
    void dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent e, const kh::db::Field* field) override
    {
        // Only a field change passes its field on. The other events arrive as null, which still
        // refreshes the hints but never counts as a use of the deduction switch.
        m_f(e == kh::db::DataSetEvent::FieldChanged ? field : nullptr);
    }

private:
    std::function<void(const kh::db::Field*)> m_f;
};

// The two discounts and the three totals all take their text from here, so they share the same two
// decimals.
QString betragText(Currency c)
{
    return c.toGermanString(2);
}

} // namespace

// The widgets and binders are owned by their Qt parents and the pointers here only refer to them.
// The watch is the exception: it is no QObject and is owned by this struct.
struct TFrm_ZahlMaske::Ui
{
    QLabel* Lb_Zahlung = nullptr;
    QGroupBox* GroupBox2 = nullptr;   // document
    QGroupBox* GroupBox3 = nullptr;   // payment
    QGroupBox* GroupBox1 = nullptr;   // bank
    QWidget* Panel3 = nullptr;
    QLabel* ST_ART = nullptr;
    QLabel* CE_SK1betrag = nullptr;
    QLabel* CE_SK2Betrag = nullptr;
    QLabel* CE_ENTS = nullptr;
    QLabel* CE_RV = nullptr;
    QLabel* CE_SUM = nullptr;
    QCheckBox* DBC_SKONTO = nullptr;
    QLineEdit* DBE_SKBETRAG = nullptr;
    QLineEdit* DBE_Zahlbetrag = nullptr;
    QComboBox* DBLC_ZAHLART = nullptr;
    QPushButton* Bt_Buchen = nullptr;
    QPushButton* BB_Cancel = nullptr;
    DBNavigator* Navigator = nullptr;
    DataBinder* zahlung = nullptr;
    DataBinder* beleg = nullptr;
    // Registered with the payment data set as a bare pointer, so it must be taken off the listener
    // list before this struct goes away.
    std::unique_ptr<RowWatch> watch;
    std::vector<std::pair<QLineEdit*, QString>> belegBetraege;
};

TFrm_ZahlMaske::TFrm_ZahlMaske(kh::db::DataSet& zahlung, kh::db::DataSet* adresse, kh::db::DataSet* beleg, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui>()), m_zahlung(zahlung), m_adresse(adresse), m_beleg(beleg)
{
    setObjectName(QStringLiteral("TFrm_ZahlMaske"));
    setWindowTitle(QStringLiteral("Zahlung"));
    setSizeGripEnabled(true);
    // The controls have to exist before the watch is registered, because its callback uses them at
    // once. build also settles m_gutschrift, which updateDiscounts reads.
    build();
    ui->watch = std::make_unique<RowWatch>([this](const kh::db::Field* field) {
        // The deduction switch acts on its field, however it was set.
        if (field && field->name().compare(QLatin1String("ZA_SKONTO"), Qt::CaseInsensitive) == 0)
            SkontoUmgeschaltet(field->asBoolean());
        // Runs after SkontoUmgeschaltet on purpose: that method enables the deduction edit from
        // the switch alone, and this call locks it again for a credit note.
        updateDiscounts();
    });
    m_zahlung.addListener(ui->watch.get());
    updateDiscounts();
}

// The watch holds a lambda on this dialog, so the data set must forget it before the members are
// destroyed; otherwise the next change of the row would call into a dead object.
TFrm_ZahlMaske::~TFrm_ZahlMaske()
{
    m_zahlung.removeListener(ui->watch.get());
}

void TFrm_ZahlMaske::build()
{
    auto* body = new QVBoxLayout(this);
    ui->Lb_Zahlung = new QLabel(this);
    ui->Lb_Zahlung->setObjectName(QStringLiteral("Lb_Zahlung"));
    QFont big = ui->Lb_Zahlung->font();
    big.setBold(true);
    ui->Lb_Zahlung->setFont(big);
    body->addWidget(ui->Lb_Zahlung);

    ui->zahlung = new DataBinder(m_zahlung, this);
    // Makes a read-only display edit. Without a binder, or when the data set lacks the field, it
    // stays unbound and empty instead of failing.
    auto anzeige = [this](QWidget* parent, DataBinder* binder, const QString& feld) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(feld);
        e->setReadOnly(true);
        if (binder && binder->dataSet().FindField(feld))
            binder->bind(e, feld);
        e->installEventFilter(this);
        return e;
    };
    // Makes an unbound label for a value that no field holds in this form. updateDiscounts,
    // showEvent and the end of build fill these labels.
    auto wert = [this](QWidget* parent, const QString& name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(70);
        return l;
    };

    // Document block, display only.
    ui->GroupBox2 = new QGroupBox(this);
    ui->GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QGridLayout(ui->GroupBox2);
    if (m_beleg)
        ui->beleg = new DataBinder(*m_beleg, this);
    // ausBeleg picks the source: true reads the field from the document, false from the payment
    // row, which carries its own copy of dates, days and percentages.
    struct Feld { const char* titel; const char* feld; bool ausBeleg; };
    const Feld belegFelder[] = {
        {"Beleg-Nr", "ZA_BELEG", false},         {"Name", "BE_NAME1", true},
        {"OP", "BE_OP", true},                   {"Belegdatum", "ZA_BELEGDATUM", false},
        {"Fällig", "ZA_FALLDAT", false},         {"Tage", "ZA_ZBTAGE", false},
        {"Tage 1", "ZA_ZBTAGE1", false},         {"Tage 2", "ZA_ZBTAGE2", false},
        {"Skonto 1 %", "ZA_ZBSK1", false},       {"Skonto 2 %", "ZA_ZBSK2", false},
        {"Rechnungsbetrag", "BE_BRUTTO", true},  {"bezahlt", "BE_ZAHLBETRAG", true},
        {"Warenwert", "BE_NETTOWARENWERT", true}, {"Pfandwert", "BE_PFANDWERT", true},
        {"Entsorgung %", "BE_ENTSORGUNG", true}, {"Vergütung %", "BE_VERGUETUNG", true},
        {"Button", "BE_BUTTON", true},
    };
    // The document's amounts show to the cent ("50,50", not "50,5"); the
    // document does not change while the dialog is open.
    const QStringList geldFelder{"BE_OP", "BE_BRUTTO", "BE_ZAHLBETRAG", "BE_NETTOWARENWERT", "BE_PFANDWERT"};
    int row = 0;
    for (const Feld& f : belegFelder) {
        const QString feld = QString::fromLatin1(f.feld);
        const bool geld = f.ausBeleg && geldFelder.contains(feld);
        // Amounts of the document get no binder, because a bound edit would show the plain number.
        // They are collected in belegBetraege and filled once below.
        DataBinder* b = geld ? nullptr : (f.ausBeleg ? ui->beleg : ui->zahlung);
        QLineEdit* e = anzeige(ui->GroupBox2, b, feld);
        if (geld)
            ui->belegBetraege.emplace_back(e, feld);
        // Two fields share a grid row, each taking a label and an edit column. Field 5 (counted
        // from 0) lands in row 2 with its label in column 2 and its edit in column 3.
        g2->addWidget(new QLabel(QString::fromUtf8(f.titel), ui->GroupBox2), row / 2, (row % 2) * 2);
        g2->addWidget(e, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    if (m_beleg && m_beleg->Active() && !m_beleg->IsEmpty())
        for (const auto& [e, feld] : ui->belegBetraege)
            if (const kh::db::Field* f = m_beleg->FindField(feld))
                e->setText(kh::db::displayString(f->value(), QStringLiteral("#,##0.00")));
    auto* erledigt = new QCheckBox(QStringLiteral("Beleg erledigt "), ui->GroupBox2);
    erledigt->setObjectName(QStringLiteral("BE_ZAHLUNG"));
    erledigt->setEnabled(false);
    if (ui->beleg && m_beleg->FindField(QStringLiteral("BE_ZAHLUNG")))
        ui->beleg->bind(erledigt, QStringLiteral("BE_ZAHLUNG"));
    g2->addWidget(erledigt, row / 2 + 1, 0, 1, 2);
    ui->ST_ART = wert(ui->GroupBox2, QStringLiteral("ST_ART"));
    g2->addWidget(ui->ST_ART, row / 2 + 1, 2);
    ui->CE_SK1betrag = wert(ui->GroupBox2, QStringLiteral("CE_SK1betrag"));
    ui->CE_SK2Betrag = wert(ui->GroupBox2, QStringLiteral("CE_SK2Betrag"));
    ui->CE_ENTS = wert(ui->GroupBox2, QStringLiteral("CE_ENTS"));
    ui->CE_RV = wert(ui->GroupBox2, QStringLiteral("CE_RV"));
    ui->CE_SUM = wert(ui->GroupBox2, QStringLiteral("CE_SUM"));
    // Two computed amounts a row, like the fields above, so that the dialog
    // keeps its title bar on a screen 1000 pixels high.
    int r = (row / 2 + 2) * 2;
    for (auto [l, titel] : {std::pair{ui->CE_SK1betrag, "Skonto 1"}, {ui->CE_SK2Betrag, "Skonto 2"},
                            {ui->CE_ENTS, "Entsorgung"}, {ui->CE_RV, "Vergütung"}, {ui->CE_SUM, "Summe"}}) {
        g2->addWidget(new QLabel(QString::fromUtf8(titel), ui->GroupBox2), r / 2, (r % 2) * 2);
        g2->addWidget(l, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    body->addWidget(ui->GroupBox2);

    // Payment block.
    ui->GroupBox3 = new QGroupBox(this);
    ui->GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* f3 = new QFormLayout(ui->GroupBox3);
    f3->addRow(QStringLiteral("Zahl-Nr"), anzeige(ui->GroupBox3, ui->zahlung, QStringLiteral("ZA_ZAHLNR")));
    auto* datum = new QDateEdit(ui->GroupBox3);
    datum->setObjectName(QStringLiteral("ZA_DATUM"));
    datum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    datum->setCalendarPopup(true);
    ui->zahlung->bind(datum, QStringLiteral("ZA_DATUM"));
    datum->installEventFilter(this);
    f3->addRow(QStringLiteral("Zahldatum"), datum);
    auto* text = new QLineEdit(ui->GroupBox3);
    text->setObjectName(QStringLiteral("ZA_Text"));
    ui->zahlung->bind(text, QStringLiteral("ZA_TEXT"));
    text->installEventFilter(this);
    f3->addRow(QStringLiteral("Zahltext"), text);
    ui->DBLC_ZAHLART = new QComboBox(ui->GroupBox3);
    ui->DBLC_ZAHLART->setObjectName(QStringLiteral("DBLC_ZAHLART"));
    // Made without a parent because it is filled here together with the payment kinds but belongs
    // to the bank block, which does not exist yet. It gets its parent there.
    auto* banken = new QComboBox;
    banken->setObjectName(QStringLiteral("ZA_HBANKNR"));
    // The code lists of payment kinds and house banks, read when the dialog is made.
    if (kh::db::Connection* conn = m_zahlung.connection()) {
        // Without its code lists the choices stay empty and the numbers still show.
        runTagged(QString(), [&] {
            kh::db::Rows za = conn->select(QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS WHERE KH_ART = 'ZA' ORDER BY KH_IND1"));
            // The name is the visible text and the number goes into the item data as an int, so a
            // key read as "03" is stored as 3. A key that is no number becomes 0.
            while (za.next())
                ui->DBLC_ZAHLART->addItem(za.value(1).toString().trimmed(), za.value(0).toString().trimmed().toInt());
            kh::db::Rows hb = conn->select(QStringLiteral("SELECT KH_IND1, KH_A3 FROM KHBASIS WHERE KH_ART = 'HB' ORDER BY KH_IND1"));
            while (hb.next())
                banken->addItem(hb.value(1).toString().trimmed(), hb.value(0).toString().trimmed().toInt());
        });
    }
    ui->zahlung->bind(ui->DBLC_ZAHLART, QStringLiteral("ZA_ZAHLNR"));
    ui->DBLC_ZAHLART->installEventFilter(this);
    f3->addRow(QStringLiteral("Zahlart =>"), ui->DBLC_ZAHLART);
    auto* hinweis = new QLineEdit(ui->GroupBox3);
    hinweis->setObjectName(QStringLiteral("ZA_Hinweis"));
    ui->zahlung->bind(hinweis, QStringLiteral("ZA_HINWEIS"));
    hinweis->installEventFilter(this);
    f3->addRow(QStringLiteral("Hinweise"), hinweis);

    ui->Panel3 = new QWidget(ui->GroupBox3);
    ui->Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QHBoxLayout(ui->Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    ui->DBC_SKONTO = new QCheckBox(QStringLiteral("Mit Skonto/Rabatte"), ui->Panel3);
    ui->DBC_SKONTO->setObjectName(QStringLiteral("DBC_SKONTO"));
    ui->zahlung->bind(ui->DBC_SKONTO, QStringLiteral("ZA_SKONTO"));
    ui->DBE_SKBETRAG = new QLineEdit(ui->Panel3);
    ui->DBE_SKBETRAG->setObjectName(QStringLiteral("DBE_SKBETRAG"));
    ui->zahlung->bind(ui->DBE_SKBETRAG, QStringLiteral("ZA_SKBETRAG"));
    // The edit starts locked; updateDiscounts opens it when the row has its deduction switch set
    // and the document is no credit note.
    ui->DBE_SKBETRAG->setEnabled(false);
    ui->DBE_Zahlbetrag = new QLineEdit(ui->Panel3);
    ui->DBE_Zahlbetrag->setObjectName(QStringLiteral("DBE_Zahlbetrag"));
    ui->zahlung->bind(ui->DBE_Zahlbetrag, QStringLiteral("ZA_ZAHLBETRAG"));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->DBC_SKONTO, ui->DBE_SKBETRAG, ui->DBE_Zahlbetrag})
        w->installEventFilter(this);
    p3->addWidget(ui->DBC_SKONTO);
    p3->addWidget(ui->DBE_SKBETRAG);
    p3->addWidget(new QLabel(QStringLiteral("Zahlbetrag"), ui->Panel3));
    p3->addWidget(ui->DBE_Zahlbetrag);
    f3->addRow(ui->Panel3);
    // Fires when Enter is pressed or the edit loses the focus, not on each keystroke, so the
    // payment amount is worked out from a finished deduction.
    connect(ui->DBE_SKBETRAG, &QLineEdit::editingFinished, this, [this] { SkBetragVerlassen(); });
    body->addWidget(ui->GroupBox3);

    // Bank block.
    ui->GroupBox1 = new QGroupBox(this);
    ui->GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* f1 = new QFormLayout(ui->GroupBox1);
    // One validator serves both the account and the bank code edit and is owned by the dialog. It
    // lets an empty text and digits through, so the letters of an IBAN cannot be typed there.
    auto* ziffern = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (auto [titel, feld] : {std::pair{"KTO", "ZA_KTO"}, {"BLZ", "ZA_BLZ"}, {"INST", "ZA_INST"}, {"Geldkonto", "ZA_GELDKONTO"}}) {
        auto* e = new QLineEdit(ui->GroupBox1);
        e->setObjectName(QString::fromLatin1(feld));
        ui->zahlung->bind(e, QString::fromLatin1(feld));
        if (QLatin1String(feld) == QLatin1String("ZA_KTO") || QLatin1String(feld) == QLatin1String("ZA_BLZ"))
            e->setValidator(ziffern);
        e->installEventFilter(this);
        f1->addRow(QString::fromLatin1(titel), e);
    }
    f1->addRow(QStringLiteral("DTAUS am"), anzeige(ui->GroupBox1, ui->zahlung, QStringLiteral("ZA_DTAUSDATUM")));
    banken->setParent(ui->GroupBox1);
    ui->zahlung->bind(banken, QStringLiteral("ZA_HBANKNR"));
    f1->addRow(QStringLiteral("Hausbank"), banken);
    // The four flags two a row.
    QHBoxLayout* flagZeile = nullptr;
    for (auto [titel, feld] : {std::pair{"An Kasse bereits übergeben", "ZA_KASSE"}, {"An FIBU bereits übergeben", "ZA_GEBUCHT"},
                               {"DTAUS-Kennzeichen", "ZA_DTAUSKZ"}, {"DTAUS-übergeben", "ZA_DTAUSOK"}}) {
        auto* c = new QCheckBox(QString::fromUtf8(titel), ui->GroupBox1);
        c->setObjectName(QString::fromLatin1(feld));
        ui->zahlung->bind(c, QString::fromLatin1(feld));
        if (!flagZeile) {
            flagZeile = new QHBoxLayout;
            flagZeile->addWidget(c, 1);
        } else {
            flagZeile->addWidget(c, 1);
            f1->addRow(flagZeile);
            flagZeile = nullptr;
        }
    }
    body->addWidget(ui->GroupBox1);

    // Footer.
    auto* fuss = new QHBoxLayout;
    fuss->addWidget(anzeige(this, ui->zahlung, QStringLiteral("ZA_USER")));
    fuss->addWidget(anzeige(this, ui->zahlung, QStringLiteral("ZA_AENDAT")));
    ui->Navigator = new DBNavigator(this, DBNavigator::Buttons(DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh));
    ui->Navigator->setObjectName(QStringLiteral("Navigator"));
    ui->Navigator->setDataSet(&m_zahlung);
    // Hidden by default, and shown by setNurLesen when booking is switched off, where it offers
    // the means to post or cancel changes.
    ui->Navigator->setVisible(false);
    fuss->addWidget(ui->Navigator);
    fuss->addStretch();
    ui->Bt_Buchen = new QPushButton(QStringLiteral("Zahlung buchen"), this);
    ui->Bt_Buchen->setObjectName(QStringLiteral("Bt_Buchen"));
    ui->Bt_Buchen->setAutoDefault(false);
    ui->BB_Cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    ui->BB_Cancel->setObjectName(QStringLiteral("BB_Cancel"));
    ui->BB_Cancel->setAutoDefault(false);
    fuss->addWidget(ui->Bt_Buchen);
    fuss->addWidget(ui->BB_Cancel);
    body->addLayout(fuss);
    connect(ui->Bt_Buchen, &QPushButton::clicked, this, [this] { Bt_BuchenClick(); });
    // Abbrechen ends with 2, while Escape ends with QDialog's own 0; BucheZahlung turns both into
    // 2.
    connect(ui->BB_Cancel, &QPushButton::clicked, this, [this] { done(2); });

    // The document block needs a current document record. Without one it is hidden as a whole,
    // with its empty edits and the computed amounts in it.
    if (m_beleg && m_beleg->Active() && !m_beleg->IsEmpty()) {
        const QString art = m_beleg->FieldByName(QStringLiteral("BE_BELEGART")).asString().trimmed();
        ui->ST_ART->setText(art);
        // A credit note takes no deduction.
        m_gutschrift = art == u"G";
    } else {
        ui->GroupBox2->hide();
    }
}

// Locks the deduction switch, both amounts and the booking button, not the whole dialog: date,
// texts, payment kind and bank data stay editable and can be posted with the navigator.
void TFrm_ZahlMaske::setNurLesen(bool nurLesen)
{
    ui->Panel3->setEnabled(!nurLesen);
    ui->Bt_Buchen->setEnabled(!nurLesen);
    ui->Navigator->setVisible(nurLesen);
}

void TFrm_ZahlMaske::setCaption(const QString& caption)
{
    ui->Lb_Zahlung->setText(caption);
}

QWidget* TFrm_ZahlMaske::zahlblock() const { return ui->GroupBox3; }
QPushButton* TFrm_ZahlMaske::buchenButton() const { return ui->Bt_Buchen; }
QCheckBox* TFrm_ZahlMaske::skontoBox() const { return ui->DBC_SKONTO; }

// Called once from the constructor and then for each event of the payment row. It only reads the
// row and sets controls, so it cannot set off a new round of events itself.
void TFrm_ZahlMaske::updateDiscounts()
{
    if (!m_zahlung.Active())
        return;
    // The bound controls come back enabled with every change of the row:
    // what the deduction switch allows is set again after them.
    const bool skonto = m_zahlung.FindField(QStringLiteral("ZA_SKONTO")) && m_zahlung.FieldByName(QStringLiteral("ZA_SKONTO")).asBoolean();
    ui->DBC_SKONTO->setEnabled(!m_gutschrift);
    ui->DBE_SKBETRAG->setEnabled(skonto && !m_gutschrift);
    // If the hints cannot be computed, the labels keep their last text and the rest of the dialog
    // goes on working.
    try {
        const ZahlungsHinweise h = zahlungsHinweise(m_zahlung, m_beleg);
        ui->CE_SK1betrag->setText(betragText(h.sk1));
        ui->CE_SK2Betrag->setText(betragText(h.sk2));
    } catch (const std::exception&) {
    }
}

// The totals for disposal, refund and sum are worked out here on showing, unlike the two
// discounts, which follow each change. They stay empty when the row is not being edited.
void TFrm_ZahlMaske::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_zahlung.isEditing())
        return;
    const ZahlungsHinweise h = zahlungsHinweise(m_zahlung, m_beleg);
    ui->CE_ENTS->setText(betragText(h.ents));
    ui->CE_RV->setText(betragText(h.rv));
    ui->CE_SUM->setText(betragText(h.sum()));
    // The focus starts on the deduction switch when it can be used. For a credit note or a locked
    // panel it goes to the payment amount instead.
    if (ui->DBC_SKONTO->isEnabled() && ui->DBC_SKONTO->isVisibleTo(this) && ui->Panel3->isEnabled())
        ui->DBC_SKONTO->setFocus();
    else
        ui->DBE_Zahlbetrag->setFocus();
}

// Switching off clears a deduction already entered, so that no amount stays behind without its
// switch. The write happens only for a row in edit mode and an amount other than zero; the change
// it causes concerns ZA_SKBETRAG and therefore does not lead back here.
void TFrm_ZahlMaske::SkontoUmgeschaltet(bool on)
{
    ui->DBE_SKBETRAG->setEnabled(on);
    if (!on && m_zahlung.isEditing() && !m_zahlung.FieldByName(QStringLiteral("ZA_SKBETRAG")).asCurrency().isZero())
        m_zahlung.FieldByName(QStringLiteral("ZA_SKBETRAG")).setAsCurrency(Currency());
}

// Derives the payment amount from the document's open amount and the deduction, replacing whatever
// was typed as payment before. It leaves the amount alone when the row is not being edited, the
// switch is off or there is no document to take an open amount from.
void TFrm_ZahlMaske::SkBetragVerlassen()
{
    if (!m_zahlung.isEditing() || !m_zahlung.FieldByName(QStringLiteral("ZA_SKONTO")).asBoolean())
        return;
    if (!m_beleg || !m_beleg->Active() || m_beleg->IsEmpty())
        return;
    const Currency offen = m_beleg->FieldByName(QStringLiteral("BE_OP")).asCurrency();
    m_zahlung.FieldByName(QStringLiteral("ZA_ZAHLBETRAG"))
        .setAsCurrency(zahlbetragNachAbzug(offen, m_zahlung.FieldByName(QStringLiteral("ZA_SKBETRAG")).asCurrency()));
}

void TFrm_ZahlMaske::Bt_BuchenClick()
{
    const Currency betrag = m_zahlung.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency();
    const Currency abzug = m_zahlung.FieldByName(QStringLiteral("ZA_SKBETRAG")).asCurrency();
    // Without a document there is nothing to compare with, so the open amount is taken as payment
    // plus deduction: 95,00 and 5,00 give 100,00, which the two together match exactly.
    const Currency offen = (m_beleg && m_beleg->Active() && !m_beleg->IsEmpty())
        ? m_beleg->FieldByName(QStringLiteral("BE_OP")).asCurrency()
        : betrag + abzug;
    // The last argument tells the check whether the user can change the payment amount at all; it
    // is false when the panel or the block around it is locked.
    switch (pruefeZahlung(betrag, abzug, offen, ui->DBE_Zahlbetrag->isEnabled() && ui->Panel3->isEnabled())) {
    case BuchenPruefung::BetragNull:
        showInformation(zahlbetragNullText());
        ui->DBE_Zahlbetrag->setFocus();
        // The one outcome that keeps the dialog open, so the amount can be corrected.
        return;
    case BuchenPruefung::UeberOP:
        // Answering no closes the dialog with 2, just as Abbrechen does; it does not lead back to
        // the entry.
        done(askYesNo(ueberOPText()) ? 1 : 2);
        return;
    case BuchenPruefung::Buchen:
        done(1);
        return;
    }
}

// Serves the controls on which build installed it: it recolours them with the focus and makes
// Enter move on, with Shift moving back. Returning true keeps the key from the control and from
// QDialog's default button handling.
bool TFrm_ZahlMaske::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (w && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        ColorControl(w, e->type() == QEvent::FocusIn);
    if (w && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextPrevChild(!(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Space opens the list of payment kinds here, before the combo box can handle the key
        // itself.
        if (o == ui->DBLC_ZAHLART && k->key() == Qt::Key_Space) {
            ui->DBLC_ZAHLART->showPopup();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Returns 1 only when booking was confirmed and 2 for any other end, including Escape and the
// close box, whose result of 0 is mapped as well.
int BucheZahlung(bool nurLesen, const QString& caption, kh::db::DataSet& zahlung, kh::db::DataSet* adresse,
                 kh::db::DataSet* beleg, QWidget* parent)
{
    std::unique_ptr<TFrm_ZahlMaske> maske = withTag(QStringLiteral("ZAM-(1) "), [&] {
        return std::make_unique<TFrm_ZahlMaske>(zahlung, adresse, beleg, parent ? parent : applicationMainWindow());
    });
    maske->setCaption(caption);
    maske->setNurLesen(nurLesen);
    // Has to come after setNurLesen, which enables the booking button when nurLesen is false and
    // would undo this lock. A payment already handed over loses its payment block and the booking
    // button; the bank block is not touched.
    if (zahlungUebergeben(zahlung)) {
        maske->zahlblock()->setEnabled(false);
        maske->buchenButton()->setEnabled(false);
        showInformation(uebergebenText());
    }
    // With the document block hidden, the dialog is set to the height its remaining blocks ask for
    // plus 100 pixels.
    if (!beleg)
        maske->resize(maske->width(), maske->sizeHint().height() + 100);
    const int result = maske->exec();
    return result == 1 ? 1 : 2;
}

} // namespace kh
