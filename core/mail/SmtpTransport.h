#pragma once
// The SMTP conversation, done by libcurl: connection, TLS, authentication
// and the hand-over of one message. The rules of this system on top of it:
// with authentication the connection is encrypted or nothing is sent (the
// password never goes over a plain line); without it STARTTLS is used when
// the server offers it. The server's certificate and host name are always
// checked, against the system's certificate store or the given CA file.
//
// Both calls block; the caller runs them off the UI thread. Setting abort
// stops a run at the next progress call-back of curl.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace kh {

struct SmtpZiel
{
    QString server;
    int port = 0;              // 0: 25
    bool authentifizierung = false;
    QString benutzer;
    QString passwort;
    QString caDatei;           // empty: the system's certificate store
    // The port that speaks TLS from the first byte ("smtps"); every other
    // port starts plain and upgrades by STARTTLS.
    int implizitTlsPort = 465;
};

struct SmtpErgebnis
{
    bool ok = false;
    QString grund; // why it failed, for the status text
};

// Connects, upgrades to TLS, authenticates and leaves again; sends no mail.
SmtpErgebnis smtpPruefen(const SmtpZiel& ziel, const std::atomic<bool>& abort);
// Hands one message to the server for the recipients.
SmtpErgebnis smtpSenden(const SmtpZiel& ziel, const QString& absender, const QStringList& empfaenger,
                        const QByteArray& nachricht, const std::atomic<bool>& abort);

// Sets libcurl up for the process; call once from the main thread before any
// worker uses the calls above (the calls do it themselves otherwise).
void smtpInitialisieren();

} // namespace kh
