/*
 * Builds one complete mail as bytes: the header lines, then either the text alone or a multipart
 * body with the text first and one part per file. buildMimeMessage reads the attachments into
 * memory before it writes the first header, so an unreadable file raises the error with nothing
 * half built. Text and files both go through base64Lines; subject and mailer go through
 * encodeHeaderText, addresses only through oneLine. The caller supplies the time, but Message-ID
 * and boundary are random, so two builds of one mail differ.
 */
#include "core/mail/MimeMessage.h"

#include "core/app/ErrorTags.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QUuid>

namespace kh {

namespace {

// A QByteArray and not a plain literal, so that a literal + CRLF joins the two; two literals
// cannot be added.
const QByteArray CRLF("\r\n");

bool plainAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Base64 in lines of 76 characters, each ended by CRLF.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Room for the line ends too: 100 bytes give 136 characters, in lines of 76 and 60, so 136 + 2
    // + 2 = 140 bytes.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + CRLF;
    return out;
}

// A parameter value: a plain token in quotes, anything else in the
// extended form name*=UTF-8''<percent-encoded>.
QByteArray parameter(const char* name, const QString& value)
{
    // A quote or backslash would need escaping inside the quotes, so such names take the extended
    // form, as do those with %, * or an apostrophe.
    bool token = plainAscii(value);
    for (const QChar c : value)
        if (c == u'"' || c == u'\\' || c == u'%' || c == u'*' || c == u'\'')
            token = false;
    if (token)
        return QByteArray(name) + "=\"" + value.toLatin1() + '"';
    // "Grüße.pdf" as name becomes name*=UTF-8''Gr%C3%BC%C3%9Fe.pdf.
    return QByteArray(name) + "*=UTF-8''" + value.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QByteArray normalisedBody(const QString& body)
{
    QString text = body;
    // The order counts: with the single CR replaced first, a CRLF would turn into two line ends.
    // After these two steps only LF is left, and each one becomes CRLF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toUtf8();
}

QByteArray rfc2822Date(const QDateTime& now)
{
    // The C locale keeps day and month names English, as the Date header demands, whatever
    // language the system uses.
    const QLocale c = QLocale::c();
    // Whole minutes; the sign is written apart from the digits. An offset of -12600 seconds is
    // -210 minutes and gives "-0330".
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? u'-' : u'+')
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

// Header values never carry a line end of their own.
QString oneLine(const QString& text)
{
    QString t = text;
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return t;
}

} // namespace

QByteArray encodeHeaderText(const QString& text)
{
    const QString line = oneLine(text);
    if (plainAscii(line))
        return line.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 (60 of base64), never
    // splitting a character.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < line.size();) {
        // A surrogate pair is taken as one character; its halves could not be turned into UTF-8
        // separately.
        const qsizetype len = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QByteArray ch = line.mid(i, len).toUtf8();
        // Fifty "ü" are 100 bytes: 22 of them fill 44, the next would make 46, so the words hold
        // 44, 44 and 12 bytes. A character has at most 4 bytes, so chunk is never empty here.
        if (chunk.size() + ch.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += ch;
        i += len;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        // The space after the line end marks the next line as part of the same header; readers
        // drop it between two encoded words.
        if (!out.isEmpty())
            out += CRLF + ' ';
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray buildMimeMessage(const MimeMail& mail, const QDateTime& now)
{
    struct Part
    {
        QString name;
        QByteArray type;
        QByteArray data;
    };
    QList<Part> parts;
    const QMimeDatabase types;
    for (const QString& path : mail.attachments) {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            throw TaggedError(QStringLiteral("Anhang nicht lesbar: ") + path);
        // The type follows from the file name's extension alone; the content is not looked at.
        parts.push_back({QFileInfo(path).fileName(), types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1(),
                         file.readAll()});
    }

    const QString domain = mail.from.section(u'@', 1).isEmpty() ? QStringLiteral("localhost") : mail.from.section(u'@', 1);
    QByteArray m;
    m += "Date: " + rfc2822Date(now) + CRLF;
    m += "From: <" + oneLine(mail.from).toUtf8() + '>' + CRLF;
    QStringList to;
    for (const QString& r : mail.to)
        to << QStringLiteral("<") + oneLine(r) + QStringLiteral(">");
    m += "To: " + to.join(QStringLiteral(", ")).toUtf8() + CRLF;
    m += "Subject: " + encodeHeaderText(mail.subject) + CRLF;
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + oneLine(domain).toUtf8()
         + '>' + CRLF;
    m += "MIME-Version: 1.0" + CRLF;
    m += "X-Mailer: " + encodeHeaderText(mail.mailer) + CRLF;

    const QByteArray textHeaders = "Content-Type: text/plain; charset=UTF-8" + CRLF + "Content-Transfer-Encoding: base64" + CRLF;
    const QByteArray text = base64Lines(normalisedBody(mail.body));
    if (parts.isEmpty()) {
        // textHeaders ends with a line end already, so the second CRLF makes the blank line that
        // separates headers from content.
        m += textHeaders + CRLF + text;
        return m;
    }
    // Base64 has no underscore, so no content line can be mistaken for this boundary.
    const QByteArray boundary = "=_KH_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + CRLF + CRLF;
    m += "This is a multi-part message in MIME format." + CRLF;
    m += "--" + boundary + CRLF + textHeaders + CRLF + text;
    for (const Part& p : parts) {
        m += "--" + boundary + CRLF;
        m += "Content-Type: " + (p.type.isEmpty() ? QByteArray("application/octet-stream") : p.type) + "; "
             + parameter("name", p.name) + CRLF;
        m += "Content-Transfer-Encoding: base64" + CRLF;
        m += "Content-Disposition: attachment; " + parameter("filename", p.name) + CRLF + CRLF;
        m += base64Lines(p.data);
    }
    m += "--" + boundary + "--" + CRLF;
    return m;
}

} // namespace kh
