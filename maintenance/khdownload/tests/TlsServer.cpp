/*
 * Runs a small python HTTPS server for tests, along with helpers that build ZIP files, hash bytes
 * and read or write files. The constructor makes a certificate, writes the server script into a
 * temporary directory, starts python and learns the port from the script's first output line.
 * After that, the test and the server process share only files in that directory: configure()
 * writes the settings the script reads, and requests() reads the log it appends to. Failures in
 * the constructor are kept as text in m_error, not thrown, so error() has to be checked before
 * base() is used.
 */
#include "TlsServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace kh::khdownload::test {

namespace {

// The settings are loaded again for each authorised request, so configure() takes effect without a
// restart, and a missing or unreadable file means normal answers. authed() logs before it checks
// the password, so refused requests are logged too. "cut" announces the full length but sends
// half: of 10000 bytes, 5000 arrive before the connection closes. "slow" sends 4096 bytes every
// 0.05 s, so 40960 bytes take ten pieces and about half a second. Port 0 lets the system pick a
// free port, and the flush pushes its number through the pipe at once.
const char* const Script = R"PY(
import base64, http.server, json, os, ssl, sys, time, urllib.parse
root, cert, key, user, pw, cfgpath, logpath = sys.argv[1:8]
want = 'Basic ' + base64.b64encode((user + ':' + pw).encode()).decode()

class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        pass
    def cfg(self):
        try:
            with open(cfgpath) as f:
                return json.load(f)
        except Exception:
            return {}
    def name(self):
        return urllib.parse.unquote(self.path.lstrip('/'))
    def authed(self):
        auth = self.headers.get('Authorization')
        with open(logpath, 'a') as f:
            f.write('%s %s %s\n' % (self.command, self.path, 'auth' if auth else '-'))
        if auth == want:
            return True
        self.send_response(401)
        self.send_header('WWW-Authenticate', 'Basic realm="update"')
        self.send_header('Content-Length', '0')
        self.end_headers()
        return False
    def do_HEAD(self):
        if not self.authed():
            return
        c, n = self.cfg(), self.name()
        if n in c.get('head_status', {}):
            self.send_response(c['head_status'][n])
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        if n in c.get('head_length', {}):
            self.send_response(200)
            self.send_header('Content-Length', str(c['head_length'][n]))
            self.end_headers()
            return
        super().do_HEAD()
    def do_GET(self):
        if not self.authed():
            return
        c, n = self.cfg(), self.name()
        if n in c.get('cut', []):
            with open(os.path.join(root, n), 'rb') as f:
                data = f.read()
            self.send_response(200)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if n in c.get('slow', []):
            with open(os.path.join(root, n), 'rb') as f:
                data = f.read()
            self.send_response(200)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            for i in range(0, len(data), 4096):
                try:
                    self.wfile.write(data[i:i + 4096])
                    self.wfile.flush()
                except Exception:
                    return
                time.sleep(0.05)
            return
        super().do_GET()

httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
print(httpd.server_address[1], flush=True)
httpd.serve_forever()
)PY";

// The upper 16 bits of external_attr hold the unix mode, which readers honour because
// create_system 3 marks the entry as made on unix. JSON has no octal numbers, so a test passes
// 0o100644 as 33188. "link" overrides any given mode with the symbolic link type. The fixed
// timestamp keeps entry dates independent of the clock.
const char* const ZipScript = R"PY(
import json, sys, zipfile
path, entries = sys.argv[1], json.loads(sys.argv[2])
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for e in entries:
        info = zipfile.ZipInfo(e['name'], (2026, 1, 15, 10, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        mode = e.get('mode', 0o100644)
        if e.get('link'):
            mode = 0o120777
        info.external_attr = mode << 16
        z.writestr(info, e.get('data', ''))
)PY";

} // namespace

TlsServer::TlsServer(const QString& root, const QString& user, const QString& password)
{
    const QDir d(m_dir.path());
    QProcess openssl;
    // The key gets no passphrase, since python loads it unattended. Clients compare an IP address
    // with subjectAltName, so the name in the subject alone would not be enough for 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), d.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   d.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished() is also false when openssl cannot be started, so a missing program ends
    // here as well. m_server is then still null.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return;
    }
    QFile script(d.filePath(QStringLiteral("server.py")));
    if (!script.open(QIODevice::WriteOnly)) {
        m_error = script.errorString();
        return;
    }
    // Closing writes out the buffer, so python finds the complete script when it starts.
    script.write(Script);
    script.close();
    m_server = std::make_unique<QProcess>();
    // Python's error output goes to the test's own stderr, while stdout stays a pipe for reading
    // the port.
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The seven arguments after the script name must keep the order in which the script unpacks
    // sys.argv[1:8].
    m_server->start(QStringLiteral("python3"),
                    {script.fileName(), root, d.filePath(QStringLiteral("cert.pem")), d.filePath(QStringLiteral("key.pem")),
                     user, password, d.filePath(QStringLiteral("config.json")), d.filePath(QStringLiteral("requests.log"))});
    // Data may arrive before the line is complete, so the loop waits on until a whole line can be
    // read. Text that is no number gives port 0 and ends in the error below, as does a timeout or
    // an early exit.
    while (m_server->waitForReadyRead(15000)) {
        if (m_server->canReadLine()) {
            m_port = m_server->readLine().trimmed().toInt();
            break;
        }
    }
    if (m_port <= 0)
        m_error = QStringLiteral("python3 http.server did not start");
}

TlsServer::~TlsServer()
{
    // Null when the constructor stopped early. The script serves forever, so it has to be killed;
    // waiting for its end comes before m_dir removes the files it uses.
    if (m_server) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
}

QString TlsServer::base() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QString TlsServer::caFile() const
{
    // The certificate is self-signed, so it serves as its own authority for a client that verifies
    // the server.
    return QDir(m_dir.path()).filePath(QStringLiteral("cert.pem"));
}

void TlsServer::configure(const QJsonObject& settings)
{
    // Each call replaces the earlier settings as a whole, so an empty object brings back normal
    // answers. The file is closed on return, before the test sends its next request.
    QFile f(QDir(m_dir.path()).filePath(QStringLiteral("config.json")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(settings).toJson());
}

QStringList TlsServer::requests() const
{
    // The log does not exist before the first request, which gives an empty list. Skipping empty
    // parts drops the piece after the last newline.
    QFile f(QDir(m_dir.path()).filePath(QStringLiteral("requests.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeZip(const QString& path, const QJsonArray& entries)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(ZipScript), path,
                                        QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool writeFile(const QString& path, const QByteArray& bytes, const QDate& date)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // The flush must come before the file time is set, because buffered bytes written later would
    // renew the modification time.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    // Noon leaves twelve hours on either side, so a smaller time zone shift does not move the file
    // to another day.
    return !date.isValid() || f.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kh::khdownload::test
