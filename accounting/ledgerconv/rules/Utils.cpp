/*
 * Turns the tagged lines of the interface file into values and those values into DATEV text, with
 * cents held as 64-bit integers in between. A line is cut once by TagLine or through
 * GetTokenValue, its amounts pass through GDIDoubleToDatev, and the sums and rates built on them
 * go through datevCents, which decides what counts as an amount. Most conversion failures end in
 * ShowErrorBox with the go-on flag and an empty or zero result, while ExchangeRate and
 * ConvertAmount throw instead. The error box and protocol are reached through the one object
 * behind services(), so these must be set there before a failure can be seen.
 */
#include "accounting/ledgerconv/rules/Utils.h"

#include "accounting/ledgerconv/rules/Protocol.h"


#include <QFileInfo>

#include <cmath>

namespace kh::ledgerconv {

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this source.
const QString Separator = QString(46, QLatin1Char('='));

namespace {

const QString Unknown = QStringLiteral("Unbekannte Ausnahme.");

// Reports and returns, since the go-on flag is set; the caller must still hand back a fallback
// value itself.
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

// The bare name of a tag given as "<Nam>=", "<Nam>", "[Pk]" or "BNr".
QStringView bareTag(QStringView t)
{
    t = t.trimmed();
    // The equals sign goes first, so that "<Nam>=" ends in its bracket and the next step can strip
    // both brackets to "Nam".
    if (t.endsWith(u'='))
        t.chop(1);
    if (t.size() >= 2 && ((t.front() == u'<' && t.back() == u'>') || (t.front() == u'[' && t.back() == u']')))
        t = t.mid(1, t.size() - 2);
    // The same two spellings are mapped in canonicalName for the names in the line, so either
    // spelling finds either one. The returned view points to a literal or into the caller's tag,
    // which must outlive it.
    if (t == u"BIL")
        return u"BlL";
    if (t == u"Uid")
        return u"UId";
    return t;
}

int monthLength(int month, int year)
{
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    // Years arrive here with two digits; 0 passes the test by 400, so year 00 has a 29 February,
    // as 2000 had.
    case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default: return 31;
    }
}

// Checks six digits, a month of 1 to 12 and a day of at least 1. The day is not compared with the
// month's length; AddDays carries a surplus into the next month.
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
    char buf[24];
    int n = 0;
    // Negating the smallest 64-bit value directly would overflow, so one is added before the
    // negation and again after it, in unsigned arithmetic.
    quint64 a = v < 0 ? quint64(-(v + 1)) + 1 : quint64(v);
    char digits[21];
    int d = 0;
    // The digits come out lowest first and are copied backwards below. The loop runs at least
    // once, so 0 gives "+0".
    do {
        digits[d++] = char('0' + a % 10);
        a /= 10;
    } while (a);
    buf[n++] = v < 0 ? '-' : '+';
    while (d)
        buf[n++] = digits[--d];
    return QString::fromLatin1(buf, n);
}

} // namespace

Services& services()
{
    // Built on the first call and shared by the whole process; callers change its members through
    // the reference.
    static Services s;
    return s;
}

bool protocolActive()
{
    return services().protocol && services().protocol->isOpen();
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
    // The protocol is written before the box opens and before the throw, so the entry exists even
    // when the program ends here.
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

namespace {

// Length of the tag that starts at i ("<name>=" or "[name]="), 0 when none.
qsizetype tagLength(QStringView line, qsizetype i)
{
    const char16_t close = line[i] == u'<' ? u'>' : u']';
    qsizetype j = i + 1;
    while (j < line.size()) {
        const QChar c = line[j];
        if (!(c.isLetterOrNumber() || c == u'%' || c == u'_' || c == u'-'))
            break;
        ++j;
    }
    // Needs at least one name character, the matching bracket and an equals sign right after it.
    // "<ohne Buchungstext>" already fails at its blank and therefore stays text.
    if (j == i + 1 || j + 1 >= line.size() || line[j] != close || line[j + 1] != u'=')
        return 0;
    return j + 2 - i;
}

QStringView canonicalName(QStringView n)
{
    if (n == u"BIL")
        return u"BlL";
    if (n == u"Uid")
        return u"UId";
    return n;
}

} // namespace

TagLine::TagLine(const QString& line) : m_line(line)
{
    // The views must be taken from m_line, not from the parameter, because they are read after the
    // constructor has returned.
    const QStringView l(m_line);
    qsizetype valueStart = -1;
    for (qsizetype i = 0; i < l.size(); ++i) {
        const QChar c = l[i];
        if (c != u'<' && c != u'[')
            continue;
        const qsizetype len = tagLength(l, i);
        if (len == 0)
            continue;
        // A new tag closes the field before it, whose value ends just ahead of this bracket.
        if (!m_names.isEmpty())
            m_values.back() = l.mid(valueStart, i - valueStart);
        // The length counts two brackets and the equals sign: "<Nam>=" is 6 long, which leaves 3
        // for the name.
        m_names.append(canonicalName(l.mid(i + 1, len - 3)));
        m_values.append(QStringView());
        valueStart = i + len;
        // Together with the loop's own increment this resumes at the first character of the value.
        i += len - 1;
    }
    if (!m_names.isEmpty())
        m_values.back() = l.mid(valueStart);
}

QString TagLine::value(const QString& tag) const
{
    const QStringView name = bareTag(tag);
    // The first field of that name wins when a tag occurs twice. Size and first character are
    // compared before the full text, and the empty check must precede the access to name[0].
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i].size() == name.size() && !name.isEmpty() && m_names[i][0] == name[0] && m_names[i] == name) {
            QStringView v = m_values[i];
            while (!v.isEmpty() && v.front() == u' ')
                v = v.mid(1);
            while (!v.isEmpty() && v.back() == u' ')
                v.chop(1);
            return v.toString();
        }
    return {};
}

QString GetTokenValue(const QString& line, const QString& tag)
{
    return TagLine(line).value(tag);
}

QString GetAssignedValue(const QString& text)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // Gives an empty text without an equals sign, with one at the very start, or with nothing
    // behind it. Only the first one splits: "a=b=c" gives "b=c".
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
    if (b == 0 && e == text.size())
        return text;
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
    // Without strict the text is cut silently; with strict an overlong text is reported and
    // replaced by an empty one.
    if (!strict)
        return text.left(maxLength);
    box(QStringLiteral("AdjustStringLength()"), QStringLiteral("Ungültige Stringlänge."));
    return {};
}

QString GDIDoubleToDatev(const QString& gdiAmount)
{
    // An empty or blank amount counts as zero and is no error.
    if (!HasChars(gdiAmount.trimmed()))
        return QStringLiteral("+000");
    QStringView number(gdiAmount);
    while (!number.isEmpty() && number.front() == u' ')
        number = number.mid(1);
    while (!number.isEmpty() && number.back() == u' ')
        number.chop(1);
    QChar sign = u'+';
    if (number.startsWith(u'+') || number.startsWith(u'-')) {
        sign = number.front();
        number = number.mid(1);
    }
    // Only a point separates decimals. "1,00" is taken as a whole number and becomes "+1,0000",
    // which datevCents then refuses because of the comma.
    const qsizetype dot = number.lastIndexOf(u'.');
    QStringView integer = number, decimals;
    if (dot >= 0) {
        integer = number.left(dot);
        decimals = number.mid(dot + 1);
        // A lone zero is dropped, so "0.90" becomes "+90" rather than "+090".
        if (integer == u"0")
            integer = {};
        // Never cut a value: a third non-zero decimal or a point without
        // digits after it refuses the amount, and its booking is listed.
        bool refused = decimals.isEmpty();
        // Further decimals may be zeros: "1.500" gives "+150", while "-1.005" is refused.
        for (qsizetype i = 2; i < decimals.size(); ++i)
            if (decimals[i] != u'0')
                refused = true;
        if (refused) {
            box(QStringLiteral("GDIDoubleToDatev()"),
                QStringLiteral("Diese Währungs- oder Dezimalangabe enthält mehr als zwei Nachkommastellen."));
            return {};
        }
    }
    QString out;
    out.reserve(integer.size() + 3);
    out += sign;
    out += integer;
    if (dot < 0) {
        out += QLatin1String("00");
    } else {
        // One decimal is filled up to two, so "1.5" gives "+150"; an amount without a point gets
        // "00" above.
        out += decimals.left(2);
        if (decimals.size() == 1)
            out += u'0';
    }
    return out;
}

QString GDIDateToDatev(const QString& gdiDate)
{
    // Keeps day and month, so "150107" becomes "1501". Only the length is tested, not whether the
    // characters are digits.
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
    // At most 17 digits follow the sign, so neither the value built below nor the sum of two such
    // values can leave 64 bits. cents is written only on success.
    if (datev.size() < 2 || datev.size() > 18 || (datev[0] != QLatin1Char('+') && datev[0] != QLatin1Char('-')))
        return false;
    qint64 v = 0;
    for (qsizetype i = 1; i < datev.size(); ++i) {
        const char16_t c = datev[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    cents = datev[0] == QLatin1Char('-') ? -v : v;
    return true;
}

QString AddDatev(const QString& a, const QString& b)
{
    // Foreign characters give an empty result, whereas permitted characters in a wrong form, such
    // as a missing sign, give "+000" further down.
    for (const QString* s : {&a, &b})
        for (QChar c : *s)
            if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')) {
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
    // Stops before the last character, so "000" leaves "0" and not an empty text.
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
        // Moving to the first of the next month uses up the rest of this one. For "250107" plus 10
        // days, 10 + 25 - 31 - 1 leaves 3, and 1 + 3 gives "040207".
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
    // The sign is dropped and the day is held within the target month: -15 from "250107" gives
    // "150207", and 31 from "310107" gives "280207".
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
    // The rate is foreign per home amount times a million, without signs: 100 to 300 cents gives
    // 333333.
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
    // The product can exceed 64 bits, hence the floating type. 100 cents at rate 333333 give
    // 33.3333, rounded to 33.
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
    // A numeric first part is the postal code, as in "12345 Berlin". Otherwise it is the country,
    // so "D-14542 Werder" splits into "D", "14542" and "Werder".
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
    // The last two characters stay as they are and the number before them is raised by one: "1207"
    // gives "1307", and "0107" gives "207" because the leading zero is lost.
    const QString year = batch.right(2);
    return QString::number(batch.left(batch.size() - 2).toLongLong() + 1) + year;
}

} // namespace kh::ledgerconv
