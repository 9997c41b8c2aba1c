#pragma once
// The downloader's HTTP client on libcurl: HTTPS only (also after a
// redirect), the server certificate and host name checked against the
// system store or a given CA file, basic authentication with the update
// credentials when the server asks for it. Failures (no connection, an HTTP
// error status, a refused certificate) throw TaggedError with the reason.

#include <QByteArray>
#include <QString>

#include <functional>

namespace kh::khdownload {

struct Zugang
{
    QString user;
    QString pass;
    QString caFile;   // empty: the system store
};

class HttpsClient
{
public:
    explicit HttpsClient(Zugang zugang);

    // HEAD: the announced content length, -1 when the server names none.
    qint64 head(const QString& url) const;
    // GET into memory (the description file).
    QByteArray get(const QString& url) const;
    // GET into the file at path (created or replaced). progress gets the
    // bytes so far and the announced total (0 when unknown) and returns true
    // to cancel, which drops the connection. Returns false when cancelled.
    bool getToFile(const QString& url, const QString& path,
                   const std::function<bool(qint64 done, qint64 total)>& progress) const;

private:
    Zugang m_zugang;
};

} // namespace kh::khdownload
