#pragma once
// The bulk e-mail of the serial letters: the letter text's plain text to
// every marked address of the prepared list, by one of three routes. Route
// 1 sends one SMTP mail per address through the mail data module (its TLS,
// AUTH and address checks, one connection each); routes 0 and 2 hand the
// mail to the desktop's mail program: once per address, or once for all
// with every address as blind copy. Attachments go on every route.

#include "office/khsbrief/rules/LetterData.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh {
class TDMSMTP;
}

namespace kh::khsbrief {

enum class MailRoute { Einzeln = 0, Smtp = 1, Sammel = 2 };

// The fields of the page's SMTP group as typed.
struct SmtpFields
{
    QString server;
    QString user;
    QString password;
    QString port;  // empty: the SMTP default
    bool authentication = false;
};

// The port field: 0 when empty; false for a text that is no whole number
// from 0 to 65535 ("ungültige Eingabe").
bool portOf(const QString& text, int* port);
inline const QString UngueltigeEingabe = QStringLiteral("ungültige Eingabe");

// Copies the fields into the mail record of the data module; false (and
// nothing changed) when the port is invalid.
bool applySmtpFields(TDMSMTP& smtp, const SmtpFields& fields);

// "SMTP prüfen": the connection test with its log lines.
QStringList checkSmtp(TDMSMTP& smtp, const SmtpFields& fields);

struct MailJob
{
    MailRoute route = MailRoute::Einzeln;
    QString sender;
    QString subject;
    QString body;  // plain text of the letter
    QStringList attachments;
    SmtpFields smtp;
};

struct MailRunResult
{
    QStringList log;
    int sent = 0;         // mails really sent or handed over
    bool failed = false;  // some address failed
};

// Shows a failed SMTP transmission ("Übertragungsfehler", "SB-(11) " + reason).
using FailureBox = std::function<void(const QString& caption, const QString& text)>;

// Walks the list from its first row; rows with the mark and an address take
// part. log gets every line as it is written.
MailRunResult runMailing(const MailJob& job, const AddressList& list, const QString& emailColumn, TDMSMTP& smtp,
                         const FailureBox& failureBox, const std::function<void(const QString&)>& log = {});

} // namespace kh::khsbrief
