/*
 * Cuts the two rights memos of a user row down to the plain strings a LoggedInUser carries, and
 * answers questions about single rights from the second.
 */
#include "core/app/UserRights.h"

#include "core/app/MemoText.h"
#include "core/app/Prompts.h"

#include <QStringList>

namespace kh {

QString menuRightsList(const QString& memo, const QString& delimiters)
{
    QStringList words;
    for (const QString& line : memoLines(memo)) {
        // The delimiter found earliest ends the text; with none in the line, cut stays at its
        // length and the whole line is kept.
        qsizetype cut = line.size();
        for (const QChar d : delimiters)
            if (const qsizetype at = line.indexOf(d); at >= 0 && at < cut)
                cut = at;
        words << line.left(cut);
    }
    return words.join(u',');
}

QString singleRightsLine(const QString& memo)
{
    const QStringList lines = memoLines(memo);
    return lines.size() == 1 ? lines.first() : QString();
}

bool CheckUserRecht(const LoggedInUser& user, int n)
{
    try {
        if (user.isSuperuser())
            return true;
        // Rights count from 1, characters from 0, so right 3 reads character 2; a number beyond
        // the string is refused.
        if (n >= 1 && n <= user.einstellungen.size() && user.einstellungen.at(n - 1) == u'1')
            return true;
        showInformation(QStringLiteral("Sie haben nicht genügend Rechte"));
        return false;
    } catch (...) {
        return false;
    }
}

QString userDirectoryName(const QString& loginName)
{
    QString name = loginName.trimmed();
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'_';
    // These names would mean the base directory itself or its parent, so ".." becomes "_..".
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("_") + name;
    return name;
}

} // namespace kh
