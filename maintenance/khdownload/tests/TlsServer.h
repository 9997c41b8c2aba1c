#pragma once
// A throwaway HTTPS server on loopback for the downloader's tests: python's
// http.server over TLS with a certificate made by openssl for 127.0.0.1
// only, serving one directory behind basic authentication. A JSON file lets
// a test change single answers: "head_status" {name: code}, "head_length"
// {name: bytes} for the HEAD answer, "slow" [names] sent in small pieces,
// "cut" [names] whose body breaks off halfway.

#include <QDate>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kh::khdownload::test {

class TlsServer
{
public:
    TlsServer(const QString& root, const QString& user, const QString& password);
    ~TlsServer();

    // Empty when running, else why not.
    const QString& error() const { return m_error; }
    // "https://127.0.0.1:<port>/"
    QString base() const;
    QString caFile() const;
    void configure(const QJsonObject& settings);
    // Requests seen so far, one line each: "<method> <path> <auth|-" >".
    QStringList requests() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
    QString m_error;
};

// Writes a ZIP with python's zipfile. Each entry: "name", "data" (text),
// optional "mode" (unix mode with type bits) and "link" (a symbolic link
// whose target is data).
bool writeZip(const QString& path, const QJsonArray& entries);

// SHA-256 hex of bytes.
QString sha256(const QByteArray& bytes);

// Writes a file (folders created), dated when date is valid; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes, const QDate& date = {});
QByteArray readFile(const QString& path);

} // namespace kh::khdownload::test
