#include "documentflow/ui/TFrm_Aktiv.h"

#include "documentflow/OrderActivation.h"

#include "core/app/Prompts.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kh {

TFrm_Aktiv::TFrm_Aktiv(OrderActivation& activation, bool nurVerkauf, QWidget* parent)
    : QDialog(parent)
    , m_activation(activation)
{
    setObjectName(QStringLiteral("Frm_Aktiv"));
    setWindowTitle(QStringLiteral("Auftragsaktivierung"));
    auto* body = new QVBoxLayout(this);
    auto group = [&](const QString& title, const QStringList& items, QButtonGroup*& buttons, int preset) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            buttons->addButton(r, i);
            l->addWidget(r);
        }
        buttons->button(preset)->setChecked(true);
        body->addWidget(box);
        return box;
    };
    GB_Einkauf = group(QStringLiteral("Einkaufsbelegart"),
                       {QStringLiteral("kein Beleg"), QStringLiteral("Bestellung"), QStringLiteral("Lieferschein"),
                        QStringLiteral("Rechnung")},
                       RG_EK, 2);
    group(QStringLiteral("Verkaufsbelegart"), {QStringLiteral("kein Beleg"), QStringLiteral("Lieferschein"), QStringLiteral("Rechnung")},
          RG_VK, 1);
    // Sales option 55: only a sales document.
    if (nurVerkauf) {
        RG_EK->button(0)->setChecked(true);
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
    static const char* const ek[] = {"", "B", "L", "R"};
    static const char* const vk[] = {"", "L", "R"};
    const QString ekArt = QString::fromLatin1(ek[std::max(0, RG_EK->checkedId())]);
    const QString vkArt = QString::fromLatin1(vk[std::max(0, RG_VK->checkedId())]);
    if (ekArt.isEmpty() && vkArt.isEmpty()) {
        showInformation(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !"));
        return;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie mit der Bearbeitung beginnen?")))
        return;
    const bool done = m_activation.Ausloesen(ekArt, vkArt, [this](const QString& text, int percent) {
        LB_Fortschritt->setText(text);
        PB_Fortschritt->setValue(percent);
    });
    if (done) {
        BB_OK->setEnabled(false);
        BB_Ende->setFocus();
    }
}

} // namespace kh
