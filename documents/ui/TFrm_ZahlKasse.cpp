/*
 * Asks for the cash handed over for an amount due and shows the change while it is typed.
 * ShowKasse runs the window modally; each edit of the given amount goes through GegebenChange,
 * which keeps m_gegeben, the change field and the OK button in step. OK ends with EntryDialogOk
 * and leaves m_gegeben for the caller to fetch, while reject zeroes it first.
 */
#include "documents/ui/TFrm_ZahlKasse.h"

#include "documents/EntryDialogRules.h"
#include "documents/ui/EntryDialogs.h"

#include "core/ui/UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

TFrm_ZahlKasse::TFrm_ZahlKasse(Currency zahlbetrag, QWidget* parent)
    : TFrm_Standard(parent)
    , m_zahlbetrag(zahlbetrag)
{
    setObjectName(QStringLiteral("Frm_ZahlKasse"));
    setWindowTitle(QStringLiteral("Kasse"));
    DesignHeight = 280;
    DesignWidth = 360;

    auto* v = new QVBoxLayout(Client);
    auto* form = new QFormLayout;
    v->addLayout(form);
    // Read-only fields also refuse focus, so Tab skips them and the given amount is the one field
    // to type in.
    auto edit = [&](const char* name, const QString& label, bool nurLesen) {
        auto* e = new QLineEdit(Client);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        if (nurLesen) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        form->addRow(label, e);
        return e;
    };
    ED_Zahlbetrag = edit("ED_Zahlbetrag", QStringLiteral("Zahlbetrag"), true);
    ED_Gegeben = edit("ED_Gegeben", QStringLiteral("Gegeben"), false);
    ED_Zurueck = edit("ED_Zurueck", QStringLiteral("Zurück"), true);
    ED_Zahlbetrag->setText(m_zahlbetrag.toGermanString(2));

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    BB_OK = new QPushButton(QStringLiteral("&OK"), Client);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_Abbruch = new QPushButton(QStringLiteral("&Abbruch"), Client);
    BB_Abbruch->setObjectName(QStringLiteral("BB_Abbruch"));
    for (QPushButton* b : {BB_OK, BB_Abbruch}) {
        // Keeps Enter in the amount field from pressing a button through Qt's auto-default
        // handling.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    v->addLayout(knoepfe);
    // No textChanged has fired for the still empty field, so OK has to start disabled here.
    BB_OK->setEnabled(false);
    connect(ED_Gegeben, &QLineEdit::textChanged, this, [this] { GegebenChange(); });
    connect(BB_OK, &QPushButton::clicked, this, [this] { done(EntryDialogOk); });
    connect(BB_Abbruch, &QPushButton::clicked, this, [this] { reject(); });
    ED_Gegeben->setFocus();
}

void TFrm_ZahlKasse::GegebenChange()
{
    const std::optional<Currency> typed = Currency::parseGerman(ED_Gegeben->text());
    if (!typed) {
        // Nothing that counts as an amount: no change to show, nothing to confirm.
        m_gegeben = Currency();
        ED_Zurueck->clear();
        BB_OK->setEnabled(false);
        return;
    }
    m_gegeben = *typed;
    // Both the display and the OK decision use this one result, so they cannot disagree.
    const Currency zurueck = kasseZurueck(m_zahlbetrag, m_gegeben);
    ED_Zurueck->setText(zurueck.toGermanString(2));
    BB_OK->setEnabled(kasseOkErlaubt(zurueck));
}

void TFrm_ZahlKasse::reject()
{
    // Whatever ends the window without OK hands back nothing given.
    m_gegeben = Currency();
    // Calls done directly so that exec returns EntryDialogCancel, the code ShowKasse passes on.
    done(EntryDialogCancel);
}

int ShowKasse(Currency zahlbetrag, Currency& gegeben)
{
    TFrm_ZahlKasse fenster(zahlbetrag, applicationMainWindow());
    const int ergebnis = fenster.exec();
    // Overwrites the caller's value in either case: after anything but OK it is zero, not what it
    // held before.
    gegeben = ergebnis == EntryDialogOk ? fenster.gegeben() : Currency();
    return ergebnis;
}

} // namespace kh
