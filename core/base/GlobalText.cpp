/*
 * Checks typed text and builds short strings from it: numbers, dates, pieces of SQL, e-mail
 * addresses, form masks and captions. The functions share no changing state. GetSelektSQLString
 * depends on isSqlIdentifier before it puts a column name into SQL, and ValidEmail runs
 * CheckAllowed on both halves of an address. StrToInt reports bad input by throwing; the checks
 * answer false.
 */
#include "core/base/GlobalText.h"

#include <stdexcept>

#include <QRegularExpression>

namespace kh {

int StrToInt(const QString& text)
{
    bool ok = false;
    // ok is false for empty text, for stray characters and for numbers outside the int range.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text).toStdString());
    return v;
}

int Tage_im_Monat(const QDate& date)
{
    return date.isValid() ? date.daysInMonth() : 0;
}

bool DatumOK(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const auto m = shape.match(t);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two-digit years belong to the 2000s, so "29.2.24" is valid as a leap day and "29.2.23" is
    // not.
    if (m.captured(3).size() == 2)
        year += 2000;
    return QDate::isValid(year, m.captured(2).toInt(), m.captured(1).toInt());
}

QString MakeSQLDateString(const QDate& date)
{
    // The formatted date holds no quote; the quoting is still the SQL one.
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    text.replace(u'\'', QLatin1String("''"));
    return u'\'' + text + u'\'';
}

QString GetLikeString(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Each word is followed by "%", so "ab cd" gives "ab%cd%" and must match from the start. A
    // leading blank lifts that: " ab" gives "%ab%".
    QString out = text.startsWith(u' ') ? QStringLiteral("%") : QString();
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        out += word + u'%';
    return out;
}

bool isSqlIdentifier(const QString& text)
{
    // Allows one qualifier at most: "T.COL" passes, "A.B.C" does not.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(text).hasMatch();
}

SqlCondition GetSelektSQLString(const QString& text, const QString& column)
{
    const QString trimmed = text.trimmed();
    // A column name cannot be bound as a parameter, so it is checked before it goes into the SQL
    // text; the value itself is bound.
    if (trimmed.isEmpty() || !isSqlIdentifier(column))
        return {};
    // Leading blanks set the position to compare, counted from 1 as in SQL: "  ab" gives position
    // 3 and length 2, so the column is compared from its third character.
    const qsizetype position = text.indexOf(trimmed) + 1;
    SqlCondition c;
    c.sql = QStringLiteral("SUBSTRING(%1,%2,%3)=?").arg(column).arg(position).arg(trimmed.size());
    c.values << trimmed;
    return c;
}

// Only ASCII letters and digits pass, so umlauts are refused. Empty text gives true, which is why
// ValidEmail tests for it separately.
bool CheckAllowed(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '.' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool ValidEmail(const QString& address)
{
    // Splits at the first "@"; a second one lands in the domain and is refused by CheckAllowed.
    const qsizetype at = address.indexOf(u'@');
    if (at < 0 || address.contains(QLatin1String("..")))
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.isEmpty() || domain.size() <= 3)
        return false;
    // The first dot of the domain must leave at least two characters after it.
    const qsizetype dot = domain.indexOf(u'.');
    // "a.de" passes with its dot at 1, below the limit of 2; "abc.d" fails with its dot at 3,
    // which is the limit.
    if (dot < 0 || dot >= domain.size() - 2)
        return false;
    return CheckAllowed(local) && CheckAllowed(domain);
}

QString SetFormularArt(const QString& direction, const QString& kind)
{
    const QString d = direction.toUpper();
    const QString k = kind.toUpper();
    if (d == QLatin1String("E")) {
        if (k == QLatin1String("B") || k == QLatin1String("G") || k == QLatin1String("K") || k == QLatin1String("L")
            || k == QLatin1String("R"))
            return QStringLiteral("EK") + k + QStringLiteral("*.rtm");
    } else if (d == QLatin1String("V")) {
        // Handled apart because the file names use "A" for this kind; the others keep their own
        // letter, as in "VKR*.rtm".
        if (k == QLatin1String("F"))
            return QStringLiteral("VKA*.rtm");
        if (k == QLatin1String("G") || k == QLatin1String("K") || k == QLatin1String("L") || k == QLatin1String("N")
            || k == QLatin1String("R"))
            return QStringLiteral("VK") + k + QStringLiteral("*.rtm");
    }
    // Unknown combinations give the mask that the file routines read as every file.
    return QStringLiteral("*.*");
}

void LoadBelegarten(QStringList& list)
{
    // Replaces whatever the list held before.
    list = QStringList{"EK_BESTELLUNG", "EK_LIEFERSCHEIN", "EK_RECHNUNG", "EK_GUTSCHRIFT",
                       "EK_REKLAMATION", "VK_AUFTRAG",     "VK_LIEFERSCHEIN", "VK_RECHNUNG",
                       "VK_GUTSCHRIFT", "VK_ANGEBOTE",     "VK_REKLAMATION"};
}

QString readableColumnTitle(const QString& title)
{
    // The length test comes first, so index 2 exists and the rest is never empty. "KD_NAME"
    // becomes "Name", while "KD_N" stays as it is.
    if (title.size() <= 4 || title.at(2) != u'_')
        return title;
    QString rest = title.mid(3).toLower();
    rest[0] = rest.at(0).toUpper();
    return rest;
}

QString formCaption(const QString& text, const QString& tenantName, const QString& userName)
{
    return text + u'[' + tenantName + u']' + u'[' + userName + u']';
}

} // namespace kh
