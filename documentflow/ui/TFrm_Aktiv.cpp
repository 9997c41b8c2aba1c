/*
 * Asks which purchase and sales documents to make from the current order, has them made and prints
 * them if wanted. The constructor shows the order read-only and presets the choice from the ini
 * file; BB_OKClick turns the choice into document letters, passes them to
 * OrderActivation::Ausloesen and prints only after that succeeded; done stores the choice on
 * closing. The radio button id links these steps, being the position in the group, the index into
 * the letter tables and the value kept in the ini file. Reordering the buttons therefore affects
 * all three.
 */
#include "documentflow/ui/TFrm_Aktiv.h"

#include "documentflow/OrderActivation.h"
#include "documentflow/OrderActivationPrint.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/FieldDisplay.h"

#include "core/app/Prompts.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kh {

// Only a reference to the activation is kept, so it and its order data have to outlive the dialog.
// The services are optional: an empty ini file name or an unset function switches off just that
// feature.
TFrm_Aktiv::TFrm_Aktiv(OrderActivation& activation, bool nurVerkauf, AktivDialogServices services, QWidget* parent)
    : QDialog(parent)
    , m_activation(activation)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("Frm_Aktiv"));
    setWindowTitle(QStringLiteral("Auftragsaktivierung"));
    auto* body = new QVBoxLayout(this);
    TDMAUFTRAG& auftrag = m_activation.auftrag();
    // Creates a read-only display that cannot take the focus; its object name is INF_ plus the
    // field name, for example INF_AU_NR.
    auto anzeige = [](kh::db::DataSet& ds, const char* feld, QWidget* parent) {
        auto* d = new FieldDisplay(ds, QString::fromLatin1(feld), parent);
        d->setObjectName(QStringLiteral("INF_") + QLatin1String(feld));
        d->setFocusPolicy(Qt::NoFocus);
        return d;
    };
    // The order being activated, read-only.
    auto* GB_Auftrag = new QGroupBox(QStringLiteral("Auftrag"), this);
    GB_Auftrag->setObjectName(QStringLiteral("GB_Auftrag"));
    auto* al = new QGridLayout(GB_Auftrag);
    const std::pair<const char*, std::pair<kh::db::DataSet*, const char*>> auftragsFelder[] = {
        {"Auftragsnummer", {&auftrag.Tb_Auftrag, "AU_NR"}},   {"Spedition", {&auftrag.Tb_Auftrag, "AU_SPEDITEUR"}},
        {"KfZ-Kennzeichen", {&auftrag.Tb_Auftrag, "AU_KFZ"}}, {"Auftragsdatum", {&auftrag.Tb_Beleg, "BE_DATUM"}},
        {"Ladezeit", {&auftrag.Tb_Auftrag, "AU_LADEZEIT"}},   {"Ladeort", {&auftrag.Tb_Auftrag, "AU_LADEORT"}},
        {"Ankunft", {&auftrag.Tb_Auftrag, "AU_ANKUNFT"}},     {"Lieferdatum", {&auftrag.Tb_Beleg, "BE_LIEFDAT"}}};
    int i = 0;
    for (const auto& [titel, quelle] : auftragsFelder) {
        // Two fields share a row, each with a label and a value column. Field 3 lands in row 1
        // with its label in column 2 and its value in column 3.
        al->addWidget(new QLabel(QString::fromUtf8(titel), GB_Auftrag), i / 2, (i % 2) * 2);
        al->addWidget(anzeige(*quelle.first, quelle.second, GB_Auftrag), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    body->addWidget(GB_Auftrag);
    // Supplier and customer with their names, the document type to make and
    // the number of the document made.
    auto info = [&](const QString& title, std::initializer_list<std::pair<kh::db::DataSet*, const char*>> namen,
                    const char* belegFeld) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(title);
        auto* l = new QVBoxLayout(box);
        for (const auto& [ds, feld] : namen)
            l->addWidget(anzeige(*ds, feld, box));
        auto* nummer = new QHBoxLayout;
        nummer->addWidget(new QLabel(QStringLiteral("Belegnummer"), box));
        nummer->addWidget(anzeige(auftrag.Tb_Auftrag, belegFeld, box));
        l->addLayout(nummer);
        body->addWidget(box);
        // The layout is handed back so that group below can still insert the box with the document
        // types.
        return l;
    };
    QVBoxLayout* lieferant = info(QStringLiteral("Lieferanten-INFO"),
                                  {{&auftrag.Tb_Auftrag, "AU_LNAME"}, {&auftrag.Tb_Auftrag, "AU_LNAME2"}}, "AU_LIBELEG");
    QVBoxLayout* kunde = info(QStringLiteral("Kunden-INFO"),
                              {{&auftrag.Tb_Beleg, "BE_NAME1"}, {&auftrag.Tb_Beleg, "BE_L_NAME2"}}, "AU_KDBELEG");
    // Without an ini file the defaults of AktivAuswahl apply.
    const AktivAuswahl gespeichert = m_services.iniDatei.isEmpty() ? AktivAuswahl{} : ladeAktivAuswahl(m_services.iniDatei);
    auto group = [&](QVBoxLayout* into, const QString& title, const QStringList& items, QButtonGroup*& buttons,
                     int preset, QCheckBox*& drucken, bool druckenAn, QLabel*& report, const QString& key) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            // The id is the position in the list, which BB_OKClick uses as its table index.
            buttons->addButton(r, i);
            l->addWidget(r);
        }
        // The preset has to be an existing id, 0 to 3 for purchase and 0 to 2 for sales, because
        // button() returns null for others.
        buttons->button(preset)->setChecked(true);
        drucken = new QCheckBox(QStringLiteral("Beleg sofort drucken"), box);
        drucken->setChecked(druckenAn);
        l->addWidget(drucken);
        // The asterisks remain visible when no formularName function is supplied.
        report = new QLabel(QStringLiteral("***"), box);
        l->addWidget(report);
        if (m_services.formularName)
            report->setText(m_services.formularName(key));
        // Goes in before the last entry. With two name fields and the number line the count is 3,
        // so the box takes index 2 and the document number stays at the bottom.
        into->insertWidget(into->count() - 1, box);
        return box;
    };
    GB_Einkauf = group(lieferant, QStringLiteral("Einkaufsbelegart"),
                       {QStringLiteral("kein Beleg"), QStringLiteral("Bestellung"), QStringLiteral("Lieferschein"),
                        QStringLiteral("Rechnung")},
                       RG_EK, gespeichert.ek, CB_EKDruck, gespeichert.ekDrucken, LB_EKReport, AktivDruckEK);
    group(kunde, QStringLiteral("Verkaufsbelegart"), {QStringLiteral("kein Beleg"), QStringLiteral("Lieferschein"), QStringLiteral("Rechnung")},
          RG_VK, gespeichert.vk, CB_VKDruck, gespeichert.vkDrucken, LB_VKReport, AktivDruckVK);
    // Sales option 55: only a sales document.
    if (nurVerkauf) {
        // The choice is cleared as well as disabled, since BB_OKClick reads the checked id without
        // asking whether the box is enabled. It comes after the preset so that a stored purchase
        // type cannot remain.
        RG_EK->button(0)->setChecked(true);
        CB_EKDruck->setChecked(false);
        GB_Einkauf->setEnabled(false);
    }
    LB_Fortschritt = new QLabel(this);
    PB_Fortschritt = new QProgressBar(this);
    PB_Fortschritt->setRange(0, 100);
    body->addWidget(LB_Fortschritt);
    body->addWidget(PB_Fortschritt);
    auto* buttons = new QHBoxLayout;
    BB_OK = new QPushButton(QStringLiteral("Auftrag auslösen"), this);
    BB_OK->setDefault(true);
    BB_Ende = new QPushButton(QStringLiteral("Beenden"), this);
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Ende);
    body->addLayout(buttons);
    connect(BB_OK, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("AUA-(4) "), [this] { BB_OKClick(); }); });
    connect(BB_Ende, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrm_Aktiv::BB_OKClick()
{
    // Indexed by radio id, with the empty text for no document. The tables differ: id 2 means "L"
    // for purchase but "R" for sales.
    static const char* const ek[] = {"", "B", "L", "R"};
    static const char* const vk[] = {"", "L", "R"};
    // checkedId is -1 when nothing is checked; max turns that into 0, no document, and keeps the
    // index inside the table.
    const QString ekArt = QString::fromLatin1(ek[std::max(0, RG_EK->checkedId())]);
    const QString vkArt = QString::fromLatin1(vk[std::max(0, RG_VK->checkedId())]);
    if (ekArt.isEmpty() && vkArt.isEmpty()) {
        showInformation(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !"));
        return;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie mit der Bearbeitung beginnen?")))
        return;
    // The callback feeds the label and the bar during the run. If the result is false the dialog
    // stays open with the button still enabled, so the user can change the choice and try again.
    const bool done = m_activation.Ausloesen(ekArt, vkArt, [this](const QString& text, int percent) {
        LB_Fortschritt->setText(text);
        PB_Fortschritt->setValue(percent);
    });
    if (!done)
        return;
    // The documents are committed; a failing print leaves them as they are.
    if (CB_EKDruck->isChecked() && m_activation.EKNummer != 0 && m_services.drucken) {
        LB_Fortschritt->setText(QStringLiteral("EK-Belege drucken"));
        PB_Fortschritt->setValue(90);
        // Each print has its own runTagged and its result is not checked, so a failed purchase
        // print does not hold back the sales print.
        runTagged(QStringLiteral("AUA-(50) "), [this] { m_services.drucken(AktivDruckEK); });
    }
    // A number of 0 means that there is no sales document to print, whatever the check box says.
    if (CB_VKDruck->isChecked() && m_activation.VKNummer != 0 && m_services.drucken) {
        LB_Fortschritt->setText(QStringLiteral("VK-Beleg drucken"));
        PB_Fortschritt->setValue(90);
        runTagged(QStringLiteral("AUA-(54) "), [this] { m_services.drucken(AktivDruckVK); });
    }
    LB_Fortschritt->setText(QStringLiteral("Auftrag erledigt !"));
    PB_Fortschritt->setValue(100);
    // Keeps the same order from being activated a second time from this dialog; only leaving
    // remains.
    BB_OK->setEnabled(false);
    BB_Ende->setFocus();
}

// QDialog sends accept and reject through here, so the choice is stored for the next time even
// after Escape and without a run.
void TFrm_Aktiv::done(int result)
{
    if (!m_services.iniDatei.isEmpty()) {
        // The result is ignored on purpose of closing: the dialog goes away even if the choice
        // could not be saved.
        runTagged(QStringLiteral("AUA-(8) "), [this] {
            speichereAktivAuswahl(m_services.iniDatei, {std::max(0, RG_EK->checkedId()), std::max(0, RG_VK->checkedId()),
                                                        CB_EKDruck->isChecked(), CB_VKDruck->isChecked()});
        });
    }
    QDialog::done(result);
}

} // namespace kh
