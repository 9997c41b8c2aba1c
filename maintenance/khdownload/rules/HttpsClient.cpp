/*
 * Turns one HTTPS request into one libcurl easy handle that lives for the length of the call.
 * HttpsClient's methods each build a Request, which refuses other schemes and sets the options
 * common to them, then pass it a Transfer that says where the body goes and who may cancel.
 * perform runs it, and libcurl calls writeBody and onProgress with that Transfer meanwhile. Errors
 * leave as TaggedError, while a cancel comes back as false.
 */
#include "maintenance/khdownload/rules/HttpsClient.h"

#include "core/app/ErrorTags.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kh::khdownload {

namespace {

struct CurlDeleter
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

// Shared between perform and the two callbacks through a raw pointer, so it must outlive
// curl_easy_perform. With memory and file both null, as for HEAD, body bytes are counted as taken
// and dropped.
struct Transfer
{
    QByteArray* memory = nullptr;
    QFile* file = nullptr;
    bool writeFailed = false;
    const std::function<bool(qint64, qint64)>* progress = nullptr;
    bool cancelled = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->memory) {
        t->memory->append(data, qsizetype(n));
    } else if (t->file) {
        if (t->file->write(data, qint64(n)) != qint64(n)) {
            t->writeFailed = true;
            // A count other than n makes libcurl stop with a write error, which perform then
            // throws.
            return 0;
        }
    }
    return n;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // Two null tests: the pointer is unset for head and get, and getToFile may be handed an empty
    // std::function.
    if (t->progress && *t->progress && (*t->progress)(qint64(dlnow), qint64(dltotal))) {
        t->cancelled = true;
        // Nonzero makes libcurl abort the transfer; cancelled lets perform tell this from a real
        // failure.
        return 1;
    }
    return 0;
}

class Request
{
public:
    Request(const Zugang& z, const QString& url)
        : m_url(url.toUtf8()), m_user(z.user.toUtf8()), m_pass(z.pass.toUtf8()), m_ca(z.caFile.toUtf8())
    {
        static std::once_flag once;
        // Global setup has to run once before the first handle exists, also when several threads
        // make requests.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        if (QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            throw kh::TaggedError(QStringLiteral("%1: nur HTTPS-Adressen sind erlaubt").arg(url));
        m_h.reset(curl_easy_init());
        if (!m_h)
            throw kh::TaggedError(QStringLiteral("HTTP-Client kann nicht angelegt werden"));
        CURL* h = m_h.get();
        m_error[0] = '\0';
        curl_easy_setopt(h, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        // Without this a redirect could lead from https to another protocol.
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        // Keeps libcurl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_ca.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, m_ca.constData());
        // Basic authentication only after the server asked for it.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_ONLY));
        curl_easy_setopt(h, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_pass.constData());
        // Allocated after the last throw: the destructor, which frees the list, does not run for a
        // constructor that throws.
        m_headers = curl_slist_append(nullptr, "Accept: text/html, */*");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_headers);
        // A server that stalls for a minute ends the transfer.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    }
    ~Request() { curl_slist_free_all(m_headers); }
    // The handle holds pointers to m_error and m_headers of this very object, so a copy would
    // share and free them twice.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    CURL* handle() const { return m_h.get(); }

    // Runs the request; throws on a transport error or an HTTP error status.
    // Returns false when the progress callback cancelled.
    bool perform(Transfer& t)
    {
        CURL* h = m_h.get();
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
        const CURLcode code = curl_easy_perform(h);
        // Tested before code, because a cancel also arrives as a libcurl error and would otherwise
        // be thrown.
        if (t.cancelled)
            return false;
        if (code != CURLE_OK) {
            const QString why = m_error[0] ? QString::fromUtf8(m_error).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
            throw kh::TaggedError(QStringLiteral("%1: %2").arg(QString::fromUtf8(m_url), why));
        }
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // libcurl reports a 404 as a successful transfer, so the status is checked here. By then
        // the body of the error page has already gone to memory or file.
        if (status >= 400 || status < 200)
            throw kh::TaggedError(QStringLiteral("%1: HTTP-Status %2").arg(QString::fromUtf8(m_url)).arg(status));
        return true;
    }

private:
    QByteArray m_url;
    QByteArray m_user;
    QByteArray m_pass;
    QByteArray m_ca;
    CurlPtr m_h;
    curl_slist* m_headers = nullptr;
    char m_error[CURL_ERROR_SIZE];
};

} // namespace

HttpsClient::HttpsClient(Zugang zugang)
    : m_zugang(std::move(zugang))
{
}

qint64 HttpsClient::head(const QString& url) const
{
    Request r(m_zugang, url);
    // Makes the request a HEAD: headers arrive, but no body.
    curl_easy_setopt(r.handle(), CURLOPT_NOBODY, 1L);
    Transfer t;
    r.perform(t);
    curl_off_t length = -1;
    if (curl_easy_getinfo(r.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return qint64(length);
}

QByteArray HttpsClient::get(const QString& url) const
{
    Request r(m_zugang, url);
    QByteArray body;
    Transfer t;
    t.memory = &body;
    // The result can be ignored: without a progress callback nothing can cancel.
    r.perform(t);
    return body;
}

bool HttpsClient::getToFile(const QString& url, const QString& path,
                            const std::function<bool(qint64, qint64)>& progress) const
{
    Request r(m_zugang, url);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw kh::TaggedError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    Transfer t;
    t.file = &file;
    t.progress = &progress;
    bool done = false;
    try {
        done = r.perform(t);
    } catch (...) {
        // The file stays on disk, cut short or holding an error page; removing it is the caller's
        // task, as download does.
        file.close();
        throw;
    }
    file.close();
    if (t.writeFailed)
        throw kh::TaggedError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return done;
}

} // namespace kh::khdownload
