#include "accounting/ledgerconv/rules/Utils.h"

#include "accounting/ledgerconv/rules/Protocol.h"

#include "core/base/RecordLayout.h"

#include <QFileInfo>

#include <cmath>

namespace kh::ledgerconv {

const QString Separator = QString(46, QLatin1Char('='));

namespace {

const QString Unknown = QStringLiteral("Unbekannte Ausnahme.");

void box(const QString& routine, const QString& message)
{
    ShowErrorBox(QStringLiteral("Utils"), routine, message, true);
}

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Tag names as written in the file, and the spellings the suite writes for two of them.
QString canonicalTag(const QString& name)
{
    if (name == QLatin1String("BIL"))
        return QStringLiteral("BlL");
    if (name == QLatin1String("Uid"))
        return QStringLiteral("UId");
    return name;
}

QString bareTag(const QString& tag)
{
    QString t = tag.trimmed();
    const QString inner = RecordLayout::tagName(t.endsWith(QLatin1Char('=')) ? t : t + QLatin1Char('='));
    return canonicalTag(inner.isEmpty() ? t : inner);
}

int monthLength(int month, int year)
{
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default: return 31;
    }
}

bool splitDate(const QString& date, int& day, int& month, int& year)
{
    if (date.size() != 6 || !allDigits(date))
        return false;
    day = date.left(2).toInt();
    month = date.mid(2, 2).toInt();
    year = date.mid(4, 2).toInt();
    return month >= 1 && month <= 12 && day >= 1;
}

QString dateText(int day, int month, int year)
{
    return QStringLiteral("%1%2%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year % 100, 2, 10, QLatin1Char('0'));
}

QString signedText(qint64 v)
{
    return v < 0 ? QString::number(v) : QLatin1Char('+') + QString::number(v);
}

} // namespace

Services& services()
{
    static Services s;
    return s;
}

void protocolLine(const QString& text)
{
    if (TProtocol* p = services().protocol)
        p->WriteLine(text);
}

void ShowErrorBox(const QString& module, const QString& routine, const QString& message, bool goOn)
{
    const QString goOnLine = goOn ? QStringLiteral("Es ist nicht sichergestellt, daß alle Daten korrekt verarbeitet werden.")
                                  : QStringLiteral("Der Programmlauf muß daher abgebrochen werden.");
    protocolLine(Separator);
    protocolLine(QStringLiteral("Modul    : ") + module);
    protocolLine(QStringLiteral("Function : ") + routine);
    protocolLine(QStringLiteral("Meldung  : ") + message);
    protocolLine(QStringLiteral("Abbruch? : ") + goOnLine);
    protocolLine(Separator);
    if (services().errorBox)
        services().errorBox(module, routine, message, goOnLine);
    if (!goOn)
        throw ProgramEnd();
}

TagLine::TagLine(const QString& line)
{
    const QList<TaggedPiece> pieces = splitTaggedLine(line);
    m_names.reserve(pieces.size());
    m_values.reserve(pieces.size());
    for (const TaggedPiece& p : pieces) {
        m_names << canonicalTag(p.name);
        m_values << p.value;
    }
    if (!m_names.isEmpty())
        m_kind = m_names.front();
}

QString TagLine::value(const QString& tag) const
{
    const QString name = bareTag(tag);
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return RemoveMarginBlanks(m_values[i]);
    return {};
}

QString GetTokenValue(const QString& line, const QString& tag)
{
    return TagLine(line).value(tag);
}

QString GetAssignedValue(const QString& text)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0 || eq == text.size() - 1)
        return {};
    return RemoveMarginBlanks(text.mid(eq + 1));
}

QString RemoveMarginBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

bool HasChars(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QChar(0))
            return true;
    return false;
}

bool IsNumeric(const QString& text)
{
    return !text.isEmpty() && allDigits(text);
}

QString AdjustStringLength(const QString& text, int maxLength, bool strict)
{
    if (text.size() <= maxLength)
        return text;
    if (!strict)
        return text.left(maxLength);
    box(QStringLiteral("AdjustStringLength()"), QStringLiteral("Ungültige Stringlänge."));
    return {};
}

QString GDIDoubleToDatev(const QString& gdiAmount)
{
    if (!HasChars(gdiAmount.trimmed()))
        return QStringLiteral("+000");
    QString number = RemoveMarginBlanks(gdiAmount);
    QString sign = QStringLiteral("+");
    if (number.startsWith(QLatin1Char('+')) || number.startsWith(QLatin1Char('-'))) {
        sign = number.left(1);
        number.remove(0, 1);
    }
    const qsizetype dot = number.lastIndexOf(QLatin1Char('.'));
    QString integer = number, decimals = QStringLiteral("00");
    if (dot >= 0) {
        integer = number.left(dot);
        decimals = number.mid(dot + 1);
        if (integer == QLatin1String("0"))
            integer.clear();
        // Never cut a value: a third non-zero decimal or a point without
        // digits after it refuses the amount, and its booking is listed.
        bool refused = decimals.isEmpty();
        for (qsizetype i = 2; i < decimals.size(); ++i)
            if (decimals[i] != QLatin1Char('0'))
                refused = true;
        if (refused) {
            box(QStringLiteral("GDIDoubleToDatev()"),
                QStringLiteral("Diese Währungs- oder Dezimalangabe enthält mehr als zwei Nachkommastellen."));
            return {};
        }
        if (decimals.size() == 1)
            decimals += QLatin1Char('0');
        decimals = decimals.left(2);
    }
    return sign + integer + decimals;
}

QString GDIDateToDatev(const QString& gdiDate)
{
    if (gdiDate.size() == 6)
        return gdiDate.left(4);
    box(QStringLiteral("GDIDateToDatev()"), QStringLiteral("Diese GDI-Datumsangabe enthält mehr als sechs Stellen."));
    return {};
}

QString NegateDatev(const QString& datev)
{
    if (datev.startsWith(QLatin1Char('+')))
        return QLatin1Char('-') + datev.mid(1);
    if (datev.startsWith(QLatin1Char('-')))
        return QLatin1Char('+') + datev.mid(1);
    return datev;
}

QString DropFirstChar(const QString& text)
{
    return text.mid(1);
}

bool datevCents(const QString& datev, qint64& cents)
{
    if (datev.size() < 2 || (datev[0] != QLatin1Char('+') && datev[0] != QLatin1Char('-')))
        return false;
    const QString digits = datev.mid(1);
    if (!allDigits(digits) || digits.size() > 17)
        return false;
    cents = digits.toLongLong();
    if (datev[0] == QLatin1Char('-'))
        cents = -cents;
    return true;
}

QString AddDatev(const QString& a, const QString& b)
{
    for (const QString* s : {&a, &b})
        for (QChar c : *s)
            if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-')) {
                box(QStringLiteral("AddDatev()"), QStringLiteral("Datev-Wert enthält ungültige Zeichen."));
                return {};
            }
    qint64 x = 0, y = 0;
    if (!datevCents(a, x) || !datevCents(b, y)) {
        box(QStringLiteral("AddDatev()"), Unknown);
        return QStringLiteral("+000");
    }
    return signedText(x + y);
}

QString StripLeadingZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

QString AddDays(const QString& date, int days)
{
    int day = 0, month = 0, year = 0;
    if (!splitDate(date, day, month, year) || days < 0) {
        box(QStringLiteral("AddDays()"), Unknown);
        return {};
    }
    while (monthLength(month, year) < day + days) {
        days = days + day - monthLength(month, year) - 1;
        day = 1;
        if (++month > 12) {
            month = 1;
            year = (year + 1) % 100;
        }
    }
    return dateText(day + days, month, year);
}

QString DayOfNextMonth(const QString& date, int dayNumber)
{
    int day = 0, month = 0, year = 0;
    if (!splitDate(date, day, month, year)) {
        box(QStringLiteral("DayOfNextMonth()"), Unknown);
        return {};
    }
    if (++month > 12) {
        month = 1;
        year = (year + 1) % 100;
    }
    int d = std::abs(dayNumber);
    d = std::min(std::max(d, 1), monthLength(month, year));
    return dateText(d, month, year);
}

QString ExchangeRate(const QString& foreign, const QString& home)
{
    qint64 f = 0, h = 0;
    if (!datevCents(foreign, f) || !datevCents(home, h))
        throw EInvalidDatevValue(QStringLiteral("Datev-Wert enthält ungültige Zeichen."));
    if (h == 0)
        throw EInvalidDatevValue(QStringLiteral("Kein Kurs für den Betrag 0."));
    const long double rate = (long double)std::llabs(f) * 1000000.0L / (long double)std::llabs(h);
    return QString::number((qint64)std::llround(rate));
}

QString ConvertAmount(const QString& datev, const QString& rate)
{
    qint64 a = 0;
    bool ok = false;
    const qint64 r = rate.toLongLong(&ok);
    if (!datevCents(datev, a) || !ok)
        throw EInvalidDatevValue(QStringLiteral("Datev-Wert enthält ungültige Zeichen."));
    const long double v = (long double)std::llabs(a) * (long double)r / 1000000.0L;
    const qint64 c = (qint64)std::llround(v);
    return (a < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(c);
}

OrtParts SplitOrt(const QString& place)
{
    OrtParts out;
    const QString t = RemoveMarginBlanks(place);
    qsizetype sep = -1;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char(' ')) {
            sep = i;
            break;
        }
    if (sep < 0) {
        out.town = t;
        return out;
    }
    const QString first = RemoveMarginBlanks(t.left(sep));
    const QString rest = RemoveMarginBlanks(t.mid(sep + 1));
    if (IsNumeric(first)) {
        out.postalCode = first;
        out.town = rest;
        return out;
    }
    out.country = first;
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        out.town = rest;
    } else {
        out.postalCode = rest.left(blank);
        out.town = RemoveMarginBlanks(rest.mid(blank + 1));
    }
    return out;
}

bool PathExists(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(dir).isDir();
}

QString ShortPath(const QString& path)
{
    return path;
}

QString NextAbrechnungsnummer(const QString& batch)
{
    if (batch.size() < 2)
        return batch;
    const QString year = batch.right(2);
    return QString::number(batch.left(batch.size() - 2).toLongLong() + 1) + year;
}

} // namespace kh::ledgerconv
