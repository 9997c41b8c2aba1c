/*
 * Narrows the mail composer to the exchange programs' rule for the desktop way and offers one call
 * that opens it modally with presets.
 */
#include "exchange/common/ui/Tfrm_mail.h"

#include "core/app/Prompts.h"
#include "core/ui/UiServices.h"

#include <QLineEdit>
#include <QPushButton>

namespace kh::exchange {

Tfrm_mail::Tfrm_mail(kh::MailneuUmgebung& umgebung, QWidget* parent) : TFrm_Mailneu(umgebung, parent)
{
    setObjectName(QStringLiteral("frm_mail"));
    setWindowTitle(QStringLiteral("Mailversand"));
    // Cuts whatever is already connected to the click; otherwise that handler would run beside the
    // checked one connected next.
    disconnect(Sb_SendOutlook, &QPushButton::clicked, nullptr, nullptr);
    connect(Sb_SendOutlook, &QPushButton::clicked, this, [this] { Sb_SendOutlookClick(); });
}

void Tfrm_mail::Sb_SendOutlookClick()
{
    // One notice covers all three conditions, and the dialog stays open for another try.
    if (Empfaenger.isEmpty() || Ed_Subject->text().isEmpty() || Anhaenge.isEmpty()) {
        kh::showInformation(QStringLiteral("Mail nicht korrekt !"));
        return;
    }
    TFrm_Mailneu::Sb_SendOutlookClick();
}

void ZeigeMailDialog(const QString& Subject, const QString& Directory, const QString& Recipient, const QString& Attachment,
                     const QString& Body, const QString& Mask)
{
    Tfrm_mail window(kh::mailneuUmgebung(), kh::applicationMainWindow());
    window.vorbelegen(Subject, Directory, Recipient, Attachment, Body, Mask);
    window.exec();
}

} // namespace kh::exchange
