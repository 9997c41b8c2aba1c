/*
 * Sends the record's mail by SMTP, tests the server and hands serial letters to the desktop mail
 * program. SendMail checks the addresses and builds the message in the calling thread; just the
 * network call goes through imHintergrund, as in checkSMTP. Checks and sends both leave their
 * outcome in Status. A failed check is also raised as TaggedError, while a failed send returns
 * false.
 */
#include "core/mail/TDMSMTP.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/mail/CommaList.h"
#include "core/mail/DesktopMail.h"
#include "core/mail/MailAddress.h"
#include "core/mail/MimeMessage.h"

#include <exception>

namespace kh {

TDMSMTP* DMSMTP = nullptr;

TDMSMTP::TDMSMTP(SmtpRec& record)
    : Rec(record)
{
    smtpInitialisieren();
}

SmtpZiel TDMSMTP::ziel(const SmtpRec& rec) const
{
    SmtpZiel z;
    z.server = rec.Server;
    z.port = rec.Port;
    z.authentifizierung = rec.Authentifizierung;
    // Without authentication user name and password stay at home.
    if (rec.Authentifizierung) {
        z.benutzer = rec.Benutzer;
        z.passwort = rec.Passwort;
    }
    // With no ini file named, caDatei stays empty and the system's certificate store is used.
    if (!IniDatei.isEmpty())
        z.caDatei = IniFile(IniDatei).readString(QStringLiteral("MAIL"), QStringLiteral("CAFILE")).trimmed();
    z.implizitTlsPort = ImplizitTlsPort;
    return z;
}

// The callers read their result right after this returns, and work refers to their local
// variables, so a hook must not return before work has ended.
void TDMSMTP::imHintergrund(const QString& caption, const std::function<void()>& work)
{
    // Cleared before each run; otherwise an earlier cancel would stop this one at once.
    m_abbruch.store(false);
    if (Hintergrund)
        Hintergrund(caption, work, [this] { SMPTDialogPressCancel(); });
    else
        work();
}

void TDMSMTP::checkSMTP()
{
    checkSMTP(Rec);
}

void TDMSMTP::checkSMTP(const SmtpRec& probe)
{
    const SmtpZiel z = ziel(probe);
    SmtpErgebnis result;
    imHintergrund(QStringLiteral("Check SMTP-Verbindung"), [&] { result = smtpPruefen(z, m_abbruch); });
    if (result.ok) {
        Status = QStringLiteral("Connect OK");
        return;
    }
    // Set before the throw, so that the text is there for whoever catches the error.
    Status = QStringLiteral("Connect-Fehler\nParameter prüfen\n") + result.grund;
    throw TaggedError(result.grund);
}

bool TDMSMTP::SendMail(const QString& recipients)
{
    const auto failed = [&](const QString& reason) {
        Status = QStringLiteral("Mail an : ") + recipients + QStringLiteral(" nicht versendet\n") + reason;
        return false;
    };
    const QStringList to = splitRecipients(recipients);
    if (to.isEmpty())
        return failed(emailNichtKorrektText());
    // One bad address refuses the whole mail before the server is contacted, so the good ones get
    // nothing either.
    for (const QString& r : to)
        if (!isMailRecipient(r))
            return failed(emailNichtKorrektText());
    if (!isMailRecipient(Rec.Absender.trimmed()))
        return failed(QStringLiteral("Absender-E-Mail nicht korrekt!"));

    MimeMail mail;
    mail.from = Rec.Absender.trimmed();
    mail.to = to;
    mail.subject = Rec.Betreff;
    mail.body = Rec.Text;
    mail.mailer = Mailer;
    if (!Rec.Anhaenge.trimmed().isEmpty())
        mail.attachments = fromCommaText(Rec.Anhaenge);
    QByteArray message;
    // An unreadable attachment becomes a status text and false here, so a caller sending to many
    // recipients can go on.
    try {
        message = buildMimeMessage(mail, Jetzt ? Jetzt() : QDateTime::currentDateTime());
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }

    // A copy taken before the run, so the worker does not read Rec while it may be changed.
    const SmtpZiel z = ziel(Rec);
    SmtpErgebnis result;
    imHintergrund(QStringLiteral("Mail senden"), [&] { result = smtpSenden(z, mail.from, to, message, m_abbruch); });
    if (!result.ok)
        return failed(result.grund);
    Status = QStringLiteral("Mail an : ") + recipients + QStringLiteral(" versendet");
    return true;
}

bool TDMSMTP::desktop(const _OutlookRec& mail)
{
    DesktopMail d;
    d.subject = mail.Betreff;
    d.body = mail.Text;
    d.recipients = splitRecipients(mail.Empfaenger);
    d.attachments = fromCommaText(mail.Anhaenge);
    // An empty recipient list passes, unlike in SendMail, and the mail is handed over without a
    // recipient. A bad address stops the hand-over for all.
    for (const QString& r : d.recipients) {
        if (!isMailRecipient(r)) {
            showError(emailNichtKorrektText());
            return false;
        }
    }
    if (desktopMailHandOver()(d) != DesktopMailResult::Uebergeben) {
        showInformation(keineVerbindungOutlookText());
        return false;
    }
    return true;
}

bool TDMSMTP::MailAnOutlook(const _OutlookRec& mail)
{
    return desktop(mail);
}

bool TDMSMTP::MailAnMAPI(const _OutlookRec& mail)
{
    return desktop(mail);
}

void TDMSMTP::SetMAPIModus(int modus)
{
    // Any other value leaves the mode as it was.
    if (modus >= 0 && modus <= 2)
        m_mapiModus = modus;
}

} // namespace kh
