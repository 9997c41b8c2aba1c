#pragma once
// The exchange programs' mail dialog "Mailversand": the composer of the mail
// module (recipients typed or picked from customers, suppliers and the
// contacts file, files from a folder tree and a masked file list, SMTP or
// the desktop mail program, one mail per recipient), with the exchange
// rule that the desktop way needs a recipient, a subject and an attachment.

#include "core/mail/ui/TFrm_Mailneu.h"

namespace kh::exchange {

class Tfrm_mail : public kh::TFrm_Mailneu
{
    Q_OBJECT
public:
    explicit Tfrm_mail(kh::MailneuUmgebung& umgebung, QWidget* parent = nullptr);

    // "Mail -> OUTLOOK": "Mail nicht korrekt !" unless there is at least one
    // recipient, a subject and an attachment; then the desktop hand-over.
    void Sb_SendOutlookClick();
};

// Opens the dialog modally with the presets and frees it afterwards:
// subject, directory of the file list, a recipient and an attachment (each
// only when not empty), the body (only when not empty), the file mask.
void ZeigeMailDialog(const QString& Subject, const QString& Directory, const QString& Recipient, const QString& Attachment,
                     const QString& Body, const QString& Mask);

} // namespace kh::exchange
