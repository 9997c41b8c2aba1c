#include "core/mail/VCardContacts.h"

#include <QFile>
#include <QRegularExpression>

namespace kh {

namespace {

// The lines with their continuations joined (a line that starts with a
// blank or a tab continues the one before).
QStringList unfoldedLines(const QString& text)
{
    QStringList lines;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if ((line.startsWith(u' ') || line.startsWith(u'\t')) && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines << line;
    }
    return lines;
}

QString unescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            out += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else {
            out += c;
        }
    }
    return out;
}

struct Property
{
    QString name;   // upper case, without group prefix and parameters
    QString params; // upper case
    QString value;
};

std::optional<Property> property(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString head = line.left(colon);
    const qsizetype semi = head.indexOf(u';');
    Property p;
    if (semi >= 0) {
        p.params = head.mid(semi + 1).toUpper();
        head = head.left(semi);
    }
    // "item1.EMAIL": the group prefix of an address book.
    p.name = head.section(u'.', -1).trimmed().toUpper();
    p.value = line.mid(colon + 1);
    return p;
}

} // namespace

MailKontakte parseVCards(const QByteArray& text)
{
    MailKontakte result;
    bool inCard = false;
    bool group = false;
    QString name, email;
    for (const QString& line : unfoldedLines(QString::fromUtf8(text))) {
        const std::optional<Property> p = property(line);
        if (!p)
            continue;
        if (p->name == u"BEGIN" && p->value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            inCard = true;
            group = false;
            name.clear();
            email.clear();
        } else if (!inCard) {
            continue;
        } else if (p->name == u"END") {
            inCard = false;
            if (!group && !name.isEmpty() && !email.isEmpty()) {
                result.NAME << name;
                result.EMAIL << email;
            }
        } else if (p->name == u"FN") {
            name = unescaped(p->value).trimmed();
        } else if (p->name == u"EMAIL") {
            if (email.isEmpty())
                email = unescaped(p->value).trimmed();
        } else if ((p->name == u"KIND" || p->name == u"X-ADDRESSBOOKSERVER-KIND")
                   && p->value.trimmed().compare(u"group", Qt::CaseInsensitive) == 0) {
            group = true;
        }
    }
    return result;
}

std::optional<MailKontakte> readVCardFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseVCards(file.readAll());
}

} // namespace kh
