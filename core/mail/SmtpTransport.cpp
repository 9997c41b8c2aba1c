/*
 * Checks an SMTP server or sends one finished message through a libcurl easy handle. smtpPruefen
 * and smtpSenden each build their own Session, whose constructor turns an SmtpZiel into curl
 * options or records why it cannot. They return that reason before curl runs; otherwise they add
 * their own options and call perform(). During the run curl fetches the message through readUpload
 * and asks progressAbort whether to stop. The handle ends with the call, so no connection is kept
 * for the next one.
 */
#include "core/mail/SmtpTransport.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace kh {

namespace {

struct CurlDeleter
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Any value but 0 makes curl end the run with CURLE_ABORTED_BY_CALLBACK, which reasonOf turns into
// "Abbruch". The flag is atomic because the cancel may come from another thread.
int progressAbort(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(data)->load() ? 1 : 0;
}

struct Upload
{
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const size_t left = size_t(up->data->size() - up->pos);
    // curl calls until the data is used up: 20000 bytes with a buffer of 16384 go out as 16384 and
    // 3616. At the end n is 0, curl's sign that nothing follows.
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, up->data->constData() + up->pos, n);
    up->pos += qsizetype(n);
    return n;
}

// A host name or address that can stand in the URL unchanged.
bool plainHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        // Characters such as a slash, an @ or a space would change how the URL is read. Colon and
        // brackets are let through for IPv6 addresses.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-'
                        || u == '_' || u == ':' || u == '[' || u == ']';
        if (!ok)
            return false;
    }
    return true;
}

QString reasonOf(CURLcode code, const char* detail)
{
    QString ours;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        ours = QStringLiteral("Server nicht gefunden");
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        ours = QStringLiteral("Keine Verbindung zum Server");
        break;
    case CURLE_USE_SSL_FAILED:
        ours = QStringLiteral("Der Server bietet keine Verschlüsselung (STARTTLS) an");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        ours = QStringLiteral("Zertifikat des Servers nicht anerkannt");
        break;
    case CURLE_SSL_CONNECT_ERROR:
        ours = QStringLiteral("TLS-Verbindung fehlgeschlagen");
        break;
    case CURLE_LOGIN_DENIED:
        ours = QStringLiteral("Anmeldung abgelehnt");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        // Returned without curl's own text, since the user asked for the stop.
        return QStringLiteral("Abbruch");
    default:
        ours = QStringLiteral("Versand fehlgeschlagen");
        break;
    }
    // The error buffer says more than the code's general text, but curl may leave it empty; then
    // the general text is used.
    const QString text = detail && *detail ? QString::fromUtf8(detail).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    return ours + QStringLiteral(": ") + text;
}

// Owns the handle and the buffers used to set it up. A Session has to stay where it was built:
// curl keeps the address of m_error, so a moved object would leave the handle writing into the old
// one.
class Session
{
public:
    explicit Session(const SmtpZiel& ziel, const std::atomic<bool>& abort)
    {
        smtpInitialisieren();
        // Emptied first, because reasonOf takes any text in it for curl's message.
        m_error[0] = '\0';
        m_handle.reset(curl_easy_init());
        if (!m_handle) {
            m_failure = QStringLiteral("Versand fehlgeschlagen: curl nicht verfügbar");
            return;
        }
        const QString host = ziel.server.trimmed();
        if (!plainHost(host)) {
            m_failure = QStringLiteral("Servername ungültig: ") + host;
            return;
        }
        const int port = ziel.port == 0 ? 25 : ziel.port;
        if (port < 1 || port > 65535) {
            m_failure = QStringLiteral("Port ungültig: ") + QString::number(port);
            return;
        }
        const bool implicitTls = port == ziel.implizitTlsPort;
        m_url = ((implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + u':' + QString::number(port))
                    .toUtf8();
        CURL* h = m_handle.get();
        curl_easy_setopt(h, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        // Keeps curl from using signals for its timeouts, which does not go together with worker
        // threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // Limits in seconds for connecting and for each server reply. The run as a whole has none,
        // so a large attachment on a slow line is not cut off.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
        // Progress is off by default in curl, and progressAbort would then never be called.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressAbort);
        // curl keeps this address, so the caller's flag must outlive the Session.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abort);
        // The password never travels unencrypted: with authentication TLS is
        // required, without it taken when the server offers it.
        curl_easy_setopt(h, CURLOPT_USE_SSL, ziel.authentifizierung ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ziel.caDatei.isEmpty()) {
            m_caFile = ziel.caDatei.toLocal8Bit();
            curl_easy_setopt(h, CURLOPT_CAINFO, m_caFile.constData());
        }
        if (ziel.authentifizierung) {
            m_user = ziel.benutzer.toUtf8();
            m_password = ziel.passwort.toUtf8();
            curl_easy_setopt(h, CURLOPT_USERNAME, m_user.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, m_password.constData());
        }
    }

    CURL* handle() const { return m_handle.get(); }
    const QString& failure() const { return m_failure; }

    SmtpErgebnis perform()
    {
        // Ends here after a failed setup, when the handle may be null or only partly set up.
        if (!m_failure.isEmpty())
            return {false, m_failure};
        const CURLcode code = curl_easy_perform(m_handle.get());
        if (code == CURLE_OK)
            return {true, QString()};
        return {false, reasonOf(code, m_error)};
    }

private:
    std::unique_ptr<CURL, CurlDeleter> m_handle;
    QByteArray m_url, m_caFile, m_user, m_password;
    QString m_failure;
    char m_error[CURL_ERROR_SIZE];
};

} // namespace

void smtpInitialisieren()
{
    // curl's global setup must come before any handle and must not run twice at once; later calls
    // return at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SmtpErgebnis smtpPruefen(const SmtpZiel& ziel, const std::atomic<bool>& abort)
{
    Session s(ziel, abort);
    // Must come before the next option, as the handle can be null after a failure.
    if (!s.failure().isEmpty())
        return {false, s.failure()};
    // Connect-only runs the protocol's start (greeting, EHLO, STARTTLS,
    // AUTH) and stops before any mail command.
    curl_easy_setopt(s.handle(), CURLOPT_CONNECT_ONLY, 1L);
    return s.perform();
}

SmtpErgebnis smtpSenden(const SmtpZiel& ziel, const QString& absender, const QStringList& empfaenger,
                        const QByteArray& nachricht, const std::atomic<bool>& abort)
{
    Session s(ziel, abort);
    if (!s.failure().isEmpty())
        return {false, s.failure()};
    CURL* h = s.handle();
    const QByteArray from = QByteArray("<") + absender.toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* list = nullptr;
    for (const QString& r : empfaenger)
        list = curl_slist_append(list, (QByteArray("<") + r.toUtf8() + '>').constData());
    // curl does not copy the recipient list, so rcpt holds it until perform() has returned. The
    // appended strings are copied, so the temporaries in the loop may go.
    const std::unique_ptr<curl_slist, SlistDeleter> rcpt(list);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, list);
    // Points at the caller's message without copying it; both must last until perform() returns.
    Upload up{&nachricht};
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &up);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(nachricht.size()));
    return s.perform();
}

} // namespace kh
