#include "core/db/ConnectionString.h"

#include "core/db/DbError.h"

#include <QRegularExpression>
#include <QSet>

#include <libpq-fe.h>

namespace kh::db {

namespace {

using Options = std::vector<std::pair<QString, QString>>;

struct LibpqReading
{
    bool ok = false;
    QString error;
    Options options;
};

LibpqReading readWithLibpq(const QByteArray& text)
{
    LibpqReading r;
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(text.constData(), &err);
    if (!opts) {
        r.error = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("nicht lesbar");
        if (err) PQfreemem(err);
        return r;
    }
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val)
            r.options.emplace_back(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(opts);
    r.ok = true;
    return r;
}

// libpq reads a string from left to right and lets a later key overwrite an
// earlier one without a word. Where a key ends is seen by reading every prefix
// with libpq too: a key name alone cannot be read, the prefix that ends at
// its "=" can. When that key was set already, the set of keys does not grow
// there. Returns the name of the first key given twice, or empty.
QString repeatedKey(const QByteArray& text)
{
    int keysBefore = 0;
    qsizetype lastReadable = 0;
    bool previousReadable = true;
    for (qsizetype n = 0; n <= text.size(); ++n) {
        const LibpqReading r = readWithLibpq(text.left(n));
        if (!r.ok) {
            previousReadable = false;
            continue;
        }
        const int keys = int(r.options.size());
        if (!previousReadable && n > 0 && text[n - 1] == '=' && keys <= keysBefore) {
            QString name = QString::fromUtf8(text.mid(lastReadable, n - 1 - lastReadable)).trimmed();
            while (name.startsWith(u'?') || name.startsWith(u'&'))
                name.remove(0, 1);
            return name.trimmed();
        }
        keysBefore = keys;
        lastReadable = n;
        previousReadable = true;
    }
    return {};
}

QString quoted(const QString& value)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s'\\\\]+$"));
    if (plain.match(value).hasMatch())
        return value;
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

QString joined(const Options& options, bool mask)
{
    QStringList parts;
    for (const auto& [key, value] : options)
        parts << key + u'=' + (mask && ConnectionString::isSecretKey(key) ? QStringLiteral("***") : quoted(value));
    return parts.join(u' ');
}

[[noreturn]] void refuse(const QString& reason)
{
    const QString message = QStringLiteral("Verbindungsangabe ungültig: ") + reason;
    throw DbError(ErrorCode::ServerAccess, message, message, QStringLiteral("08001"));
}

} // namespace

bool ConnectionString::isSecretKey(const QString& key)
{
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
           || key.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0;
}

ConnectionString ConnectionString::parse(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    LibpqReading r = readWithLibpq(bytes);
    if (!r.ok) {
        // libpq quotes pieces of the text in its message; those may be parts
        // of a password, so then the masked text is shown instead.
        const QString shown = maskedConnectionString(text);
        refuse(shown == text ? r.error : shown);
    }
    const QString twice = repeatedKey(bytes);
    if (!twice.isEmpty())
        refuse(QStringLiteral("\"%1\" ist mehrfach angegeben").arg(twice));
    ConnectionString cs;
    cs.m_options = std::move(r.options);
    return cs;
}

bool ConnectionString::contains(const QString& key) const
{
    for (const auto& o : m_options)
        if (o.first == key)
            return true;
    return false;
}

QString ConnectionString::value(const QString& key) const
{
    for (const auto& o : m_options)
        if (o.first == key)
            return o.second;
    return {};
}

void ConnectionString::set(const QString& key, const QString& value)
{
    for (auto& o : m_options)
        if (o.first == key) {
            o.second = value;
            return;
        }
    m_options.emplace_back(key, value);
}

void ConnectionString::remove(const QString& key)
{
    std::erase_if(m_options, [&](const auto& o) { return o.first == key; });
}

QString ConnectionString::toString() const { return joined(m_options, false); }

QString ConnectionString::masked() const { return joined(m_options, true); }

QString maskedConnectionString(const QString& text)
{
    const LibpqReading r = readWithLibpq(text.toUtf8());
    if (r.ok) {
        bool secret = false;
        for (const auto& o : r.options)
            secret = secret || ConnectionString::isSecretKey(o.first);
        return secret ? joined(r.options, true) : text;
    }
    QString shown = text;
    // A URI's password sits between "://" and the last "@".
    static const QRegularExpression uri(QStringLiteral("^\\s*postgres(ql)?://"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = uri.match(shown);
    if (m.hasMatch()) {
        const qsizetype at = shown.lastIndexOf(u'@');
        if (at > m.capturedEnd())
            shown = shown.left(m.capturedEnd()) + QStringLiteral("***") + shown.mid(at);
    }
    // Everything from the first key naming a password on.
    static const QRegularExpression key(QStringLiteral("[^\\s?&=']*password"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch k = key.match(shown);
    if (k.hasMatch())
        shown = shown.left(k.capturedStart()) + k.captured(0) + QStringLiteral("=***");
    return shown;
}

} // namespace kh::db
