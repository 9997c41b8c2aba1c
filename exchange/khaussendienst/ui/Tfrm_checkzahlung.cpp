/*
 * Shows an invoice and a payment side by side and lets the user decide whether the payment is
 * booked. The constructor copies the current field values of both data sets into labels inside two
 * collapsible groups, then calls FormActivate, which reads the invoice again and asks
 * zahlungskontrolle for the hint and for whether OK is offered. ZeigeZahlungskontrolle runs the
 * dialog modally and reduces the outcome to true or false. The data sets are held by reference, so
 * they must outlive the dialog and stand on the right records when it is built.
 */
#include "exchange/khaussendienst/ui/Tfrm_checkzahlung.h"

#include "exchange/khaussendienst/rules/AussendienstImport.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh::khaussendienst {

namespace {

// Turns a field into label text. A missing field and a null both give an empty string, a date
// becomes dd.MM.yyyy, and an amount gets two decimals without grouping, so 1234.5 reads "1234.50".
// Other values are trimmed.
QString shown(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field* f = ds.FindField(QLatin1String(name));
    if (!f || f->isNull())
        return QString();
    const QVariant v = f->value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Currency is a type registered with Qt at run time, so it is compared by its registered id
    // and not by a built-in constant.
    if (v.userType() == qMetaTypeId<kh::Currency>())
        return QString::number(f->asCurrency().toDouble(), 'f', 2);
    return f->asString().trimmed();
}

// A group that starts collapsed and opens by its check box.
QGroupBox* gruppe(const QString& title, QFormLayout*& form)
{
    auto* g = new QGroupBox(title);
    g->setCheckable(true);
    g->setChecked(false);
    auto* inner = new QWidget;
    // The explicit disabling survives opening the group: a checkable QGroupBox enables its
    // children when checked, except those disabled on their own.
    inner->setEnabled(false);   // nothing can be edited here
    form = new QFormLayout(inner);
    auto* l = new QVBoxLayout(g);
    l->addWidget(inner);
    // Hidden by hand to match the unchecked box, since setChecked ran before toggled was
    // connected.
    inner->setVisible(false);
    QObject::connect(g, &QGroupBox::toggled, inner, &QWidget::setVisible);
    return g;
}

} // namespace

Tfrm_checkzahlung::Tfrm_checkzahlung(kh::db::DataSet& beleg, kh::db::DataSet& zahlung, QWidget* parent)
    : QDialog(parent), m_beleg(beleg), m_zahlung(zahlung)
{
    setObjectName(QStringLiteral("frm_checkzahlung"));
    setWindowTitle(QStringLiteral("Zahlungskontrolle"));
    auto* layout = new QVBoxLayout(this);
    QFormLayout* bf = nullptr;
    GB_Beleg = gruppe(QStringLiteral("Beleginformation"), bf);
    bf->addRow(QStringLiteral("Belegnummer"), new QLabel(shown(beleg, "BE_NUMMER")));
    bf->addRow(QStringLiteral("Belegdatum"), new QLabel(shown(beleg, "BE_DATUM")));
    bf->addRow(QStringLiteral("Lieferdatum"), new QLabel(shown(beleg, "BE_LIEFDAT")));
    bf->addRow(QStringLiteral("Adressnummer/ Name "),
               new QLabel(shown(beleg, "BE_ADRESSNR") + QStringLiteral(" ") + shown(beleg, "BE_NAME1")));
    bf->addRow(QStringLiteral("Nettowert"), new QLabel(shown(beleg, "BE_NETTO")));
    bf->addRow(QStringLiteral("Bruttowert"), new QLabel(shown(beleg, "BE_BRUTTO")));
    bf->addRow(QStringLiteral("bish. Zahlungen"), new QLabel(shown(beleg, "BE_ZAHLBETRAG")));
    bf->addRow(QStringLiteral("Fälligkeit"), new QLabel(shown(beleg, "BE_FALLDAT")));
    auto* bezahlt = new QCheckBox(QStringLiteral("Beleg bezahlt"));
    bezahlt->setChecked(beleg.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean());
    bf->addRow(bezahlt);
    layout->addWidget(GB_Beleg);
    QFormLayout* zf = nullptr;
    GB_Zahlung = gruppe(QStringLiteral("Zahlungsinformation"), zf);
    zf->addRow(QStringLiteral("Zahlbetrag"), new QLabel(shown(zahlung, "ZA_ZAHLBETRAG")));
    zf->addRow(QStringLiteral("Skontobetrag"), new QLabel(shown(zahlung, "ZA_SKBETRAG")));
    zf->addRow(QStringLiteral("Zahldatum"), new QLabel(shown(zahlung, "ZA_DATUM")));
    zf->addRow(QStringLiteral("Hinweis"), new QLabel(shown(zahlung, "ZA_HINWEIS")));
    layout->addWidget(GB_Zahlung);
    St_Hinweis = new QLabel;
    St_Hinweis->setAlignment(Qt::AlignCenter);
    layout->addWidget(St_Hinweis);
    auto* buttons = new QHBoxLayout;
    BB_buchen = new QPushButton(QStringLiteral("OK"));
    BB_notbuchen = new QPushButton(QStringLiteral("Abbrechen"));
    buttons->addWidget(BB_buchen);
    buttons->addWidget(BB_notbuchen);
    layout->addLayout(buttons);
    connect(BB_buchen, &QPushButton::clicked, this, &QDialog::accept);
    connect(BB_notbuchen, &QPushButton::clicked, this, &QDialog::reject);
    // Has to come last, because it writes to the hint label and the OK button created above.
    FormActivate();
}

void Tfrm_checkzahlung::FormActivate()
{
    // OK is locked first and errors below are swallowed, so a failed read of the invoice leaves a
    // dialog that can only be cancelled.
    BB_buchen->setEnabled(false);
    kh::runIgnoringErrors([&] {
        const Zahlungskontrolle k = zahlungskontrolle(m_beleg.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean(),
                                                      m_beleg.FieldByName(QStringLiteral("BE_OP")).asCurrency());
        St_Hinweis->setText(k.hinweis);
        BB_buchen->setEnabled(k.buchen);
    });
}

bool ZeigeZahlungskontrolle(kh::db::DataSet& beleg, kh::db::DataSet& zahlung)
{
    Tfrm_checkzahlung dlg(beleg, zahlung, kh::applicationMainWindow());
    // Closing the window or pressing Escape counts as a rejection, just like the cancel button.
    return dlg.exec() == QDialog::Accepted;
}

} // namespace kh::khaussendienst
