#pragma once
// The mail settings record SMTP_REC of the central data module. The server
// part comes from the mail-server row of the code lists whenever that row is
// opened; the mail composer adds subject, text and attachments before it
// sends. It lives in memory only: the stored row is changed by the
// parameters window.

#include <QString>

namespace kh {

struct SmtpRec
{
    QString Absender;      // sender address
    QString Anzeigename;   // sender display name
    QString AntwortAn;     // reply-to address
    int Versandart = 0;    // sending way
    QString Server;
    int Port = 0;          // 0: the SMTP default 25
    bool Authentifizierung = false;
    // User name and password are kept whole: providers' log-ins are full
    // e-mail addresses, far longer than ten characters.
    QString Benutzer;
    QString Passwort;
    QString Betreff;
    QString Text;
    // File paths in comma-list form (see core/mail/CommaList.h).
    QString Anhaenge;
};

} // namespace kh
