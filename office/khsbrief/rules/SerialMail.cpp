/*
 * Sends the letter text to the marked addresses and reports the run as log lines, a count and a
 * failure flag. runMailing first settles the SMTP settings if that route needs them, then walks
 * the rows once: two routes send inside the loop, the third only collects and sends a single mail
 * afterwards. checkSmtp uses the same field copying to test a connection without a mailing. The
 * mail module is passed in, and its record is overwritten by these functions.
 */
#include "office/khsbrief/rules/SerialMail.h"

#include "core/app/ErrorTags.h"
#include "core/mail/CommaList.h"
#include "core/mail/TDMSMTP.h"

namespace kh::khsbrief {

// On false *port is left as it was. Blank text and "0" both give 0; "65536", "-1" and "25a" are
// refused.
bool portOf(const QString& text, int* port)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *port = 0;
        return true;
    }
    bool ok = false;
    const int p = t.toInt(&ok);
    if (!ok || p < 0 || p > 65535)
        return false;
    *port = p;
    return true;
}

bool applySmtpFields(TDMSMTP& smtp, const SmtpFields& fields)
{
    // The port is parsed before the first assignment, so a bad one cannot leave the record half
    // filled.
    int port = 0;
    if (!portOf(fields.port, &port))
        return false;
    smtp.Rec.Server = fields.server.trimmed();
    // User names and passwords stay whole: providers' log-ins are addresses.
    smtp.Rec.Benutzer = fields.user;
    smtp.Rec.Passwort = fields.password;
    smtp.Rec.Port = port;
    smtp.Rec.Authentifizierung = fields.authentication;
    return true;
}

QStringList checkSmtp(TDMSMTP& smtp, const SmtpFields& fields)
{
    if (!applySmtpFields(smtp, fields))
        return {UngueltigeEingabe};
    QStringList log{QStringLiteral("Start SMTP-Check...  Bitte warten !")};
    try {
        smtp.checkSMTP();
        log << QStringLiteral("SMTP-Check erfolgreich !");
    } catch (const std::exception& e) {
        // A failed connection ends up as text in the log and does not leave as an exception; the
        // closing line is written in either case.
        log << QStringLiteral("Fehler beim Herstellen einer Verbindung.\nBitte überprüfen sie ihre Einstellungen.\n\n")
                + errorMessage(e);
    }
    log << QStringLiteral("SMTP-Disconnect !");
    return log;
}

MailRunResult runMailing(const MailJob& job, const AddressList& list, const QString& emailColumn, TDMSMTP& smtp,
                         const FailureBox& failureBox, const std::function<void(const QString&)>& log)
{
    MailRunResult result;
    auto write = [&](const QString& line) {
        result.log << line;
        if (log)
            log(line);
    };
    // Checked once before the loop: a bad port ends the run with one log line, nothing sent and
    // failed set.
    if (job.route == MailRoute::Smtp && !applySmtpFields(smtp, job.smtp)) {
        write(UngueltigeEingabe);
        result.failed = true;
        return result;
    }
    write(QStringLiteral("E-Mailversand wird gestartet"));
    write(QString());

    // Subject, text and attachments are the same for every mail, so the record is filled once and
    // only the recipient changes below.
    _OutlookRec mail;
    mail.Betreff = job.subject;
    mail.Text = job.body;
    mail.Anhaenge = toCommaText(job.attachments);

    QStringList collected;
    for (int r = 0; r < list.rows.size(); ++r) {
        const QString address = list.text(r, emailColumn).trimmed();
        // A marked row without an address is skipped silently and does not count as a failure.
        if (!list.marked(r) || address.isEmpty())
            continue;
        switch (job.route) {
        case MailRoute::Einzeln:
            mail.Empfaenger = address;
            if (smtp.MailAnOutlook(mail)) {
                ++result.sent;
                write(QStringLiteral("E-Mail wurde an ") + address + QStringLiteral(" versendet!"));
            } else {
                // A failure does not stop the walk. Of three addresses with one failing, sent ends
                // at 2 and failed stays true.
                result.failed = true;
                write(QStringLiteral("E-Mail konnte nicht an ") + address + QStringLiteral(" versendet werden!"));
            }
            break;
        case MailRoute::Smtp: {
            smtp.Mailer = QStringLiteral("Kistenhof E-Mail");
            smtp.Rec.Absender = job.sender.trimmed();
            smtp.Rec.Betreff = job.subject;
            smtp.Rec.Text = job.body;
            smtp.Rec.Anhaenge = mail.Anhaenge;
            if (smtp.SendMail(address)) {
                ++result.sent;
                write(QStringLiteral("E-Mail wurde an ") + address + QStringLiteral(" versendet!"));
            } else {
                result.failed = true;
                write(QStringLiteral("E-Mail konnte nicht an ") + address + QStringLiteral(" versendet werden!"));
                // The reason is the status after its first line.
                QString reason = smtp.Status.section(QLatin1Char('\n'), 1);
                // A status of one line has nothing after its first line, so the whole status is
                // shown instead of an empty reason.
                if (reason.isEmpty())
                    reason = smtp.Status;
                if (failureBox)
                    failureBox(QStringLiteral("Übertragungsfehler"), QStringLiteral("SB-(11) ") + reason);
            }
            break;
        }
        case MailRoute::Sammel:
            collected << address;
            write(address);
            break;
        }
    }
    // With no address collected no mail is made, and the run ends with 0 sent and without failure.
    if (job.route == MailRoute::Sammel && !collected.isEmpty()) {
        mail.Empfaenger = collected.join(QLatin1Char(','));
        if (smtp.MailAnMAPI(mail))
            result.sent = int(collected.size());
        else
            result.failed = true;
    }
    write(QStringLiteral("-----"));
    if (result.failed)
        write(QStringLiteral("Fehler beim Senden der E-Mail"));
    write(QString::number(result.sent) + QStringLiteral(" E-Mails versendet."));
    return result;
}

} // namespace kh::khsbrief
