#pragma once
// The mail data module DMSMTP: sends the mail of the central data module's
// mail settings record through the SMTP server (SendMail), tests the server
// (checkSMTP), and hands serial letters to the desktop mail program
// (MailAnOutlook, MailAnMAPI). Network work runs through the Hintergrund
// hook, which the program points at a worker thread behind its progress
// window; "Abbruch" there stops the run.

#include "core/app/SmtpRec.h"
#include "core/mail/SmtpTransport.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

namespace kh {

// One serial letter for the desktop mail program: recipients and
// attachments in comma form.
struct _OutlookRec
{
    QString Betreff;
    QString Text;
    QString Empfaenger;
    QString Anhaenge;
};

class TDMSMTP
{
public:
    explicit TDMSMTP(SmtpRec& record);
    TDMSMTP(const TDMSMTP&) = delete;
    TDMSMTP& operator=(const TDMSMTP&) = delete;

    // The record sent from (the central data module's SMTP_REC).
    SmtpRec& Rec;
    // The result of the last check or send.
    QString Status;
    // KISTENHOF.INI; its [MAIL] CAFILE names a CA file to check servers
    // against instead of the system's store.
    QString IniDatei;
    // The port that speaks TLS from the start (the mail providers' 465).
    int ImplizitTlsPort = 465;
    QString Mailer = QStringLiteral("KISTENHOF E-Mail");

    // Runs work so that the UI stays alive, and calls cancel when the user
    // asks to stop. Default: work runs at once in the calling thread.
    std::function<void(const QString& caption, const std::function<void()>& work, const std::function<void()>& cancel)>
        Hintergrund;
    // The clock of the Date header (tests fix it).
    std::function<QDateTime()> Jetzt;

    // Tests server, port, user and password of the record (or of a copy the
    // settings dialog is editing): "Connect OK", or "Connect-Fehler",
    // "Parameter prüfen" and the reason on three lines; a failure is then
    // raised with the reason. Sends no mail.
    void checkSMTP();
    void checkSMTP(const SmtpRec& probe);
    // The worker's work: checkSMTP.
    void SMTPThreadExecute() { checkSMTP(); }
    // The wait's cancel button: stops the running check or send.
    void SMPTDialogPressCancel() { m_abbruch.store(true); }

    // Sends one mail built from the record to the recipients (one address or
    // several separated by commas). Status "Mail an : <recipients> versendet",
    // or "Mail an : <recipients> nicht versendet", a line break and the reason
    // (a recipient that fails the address check, an attachment that cannot
    // be read, the server's refusal); then false.
    bool SendMail(const QString& recipients);

    // The serial-letter routines: both hand the mail to the desktop mail
    // program, subject whole, with every attachment. "Keine Verbindung zu
    // Outlook " when there is none; false then, and for a recipient that
    // fails the address check ("E-Mail nicht korrekt!").
    bool MailAnOutlook(const _OutlookRec& mail);
    bool MailAnMAPI(const _OutlookRec& mail);
    // How the mail program was reached (0 automatic, 1 system layer, 2
    // directly); the desktop hand-over knows one way only, so the mode is
    // kept and changes nothing.
    void SetMAPIModus(int modus);
    int MAPIModus() const { return m_mapiModus; }

private:
    SmtpZiel ziel(const SmtpRec& rec) const;
    // Runs work through Hintergrund with a fresh cancel request.
    void imHintergrund(const QString& caption, const std::function<void()>& work);
    bool desktop(const _OutlookRec& mail);

    std::atomic<bool> m_abbruch{false};
    int m_mapiModus = 0;
};

// The instance of the program (null until created).
extern TDMSMTP* DMSMTP;

// The text shown when the desktop mail program cannot be reached.
inline QString keineVerbindungOutlookText() { return QStringLiteral("Keine Verbindung zu Outlook "); }

} // namespace kh
