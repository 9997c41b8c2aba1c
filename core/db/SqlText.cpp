// Placeholder translation and the ISO text forms of dates shared by the engines.

#include "core/db/Backend.h"
#include "core/db/DbError.h"

#include <cmath>

namespace kh::db::detail {

namespace {

// Length of a literal, quoted name or comment starting at i, 0 when none starts there.
int skipLength(const QString& s, int i)
{
    const int n = int(s.size());
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote stays inside the literal: 'it''s' is one literal of 7
                // characters.
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                return j - i + 1;
            }
            ++j;
        }
        // An unterminated literal reaches to the end of the text, so nothing behind its opening
        // quote is taken for a placeholder.
        return n - i;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        int j = i;
        while (j < n && s[j] != QLatin1Char('\n')) ++j;
        return j - i;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        int j = s.indexOf(QLatin1String("*/"), i + 2);
        return j < 0 ? n - i : j + 2 - i;
    }
    return 0;
}

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

// Turns each :name into ? and lists the names in upper case in order of appearance, a repeated one
// once per use, because bindNamed supplies values by position. "a = :id OR b = :Id" becomes "a = ?
// OR b = ?" with the names ID, ID. Literals, quoted names and comments are copied unchanged.
NamedSql translateNamed(const QString& sql)
{
    NamedSql out;
    out.sql.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        if (int k = skipLength(sql, i)) {
            out.sql += QStringView(sql).mid(i, k);
            i += k;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char(':')) {
            // Both colons of a cast are consumed together; otherwise the second one in "x::date"
            // could start a parameter named DATE.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) { out.sql += QLatin1String("::"); i += 2; continue; }
            // A colon right behind a name or number is kept as text, as in the slice "a[1:n]".
            const bool afterName = i > 0 && isNameChar(sql[i - 1]);
            if (!afterName && i + 1 < n && isNameStart(sql[i + 1])) {
                int j = i + 1;
                while (j < n && isNameChar(sql[j])) ++j;
                out.names << sql.mid(i + 1, j - i - 1).toUpper();
                out.sql += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out.sql += c;
        ++i;
    }
    return out;
}

// Lays the values out in the order of the placeholders. Keys match in any case; of two keys
// differing only in case, the later one in map order wins. Parameters the statement does not name
// are ignored, a missing one throws.
QVariantList bindNamed(const NamedSql& n, const QVariantMap& params)
{
    QVariantMap upper;
    for (auto it = params.begin(); it != params.end(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    QVariantList out;
    out.reserve(n.names.size());
    for (const QString& name : n.names) {
        auto it = upper.constFind(name);
        if (it == upper.constEnd())
            throw DbError(ErrorCode::InvalidSql, QStringLiteral("Parameter %1 fehlt").arg(name));
        out << *it;
    }
    return out;
}

// Numbers each ? outside literals and comments from 1: "a = ? AND b = '?'" becomes "a = $1 AND b =
// '?'" with a count of 1. count may be null.
QString numberPlaceholders(const QString& sql, int* count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int k = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        if (int len = skipLength(sql, i)) {
            out += QStringView(sql).mid(i, len);
            i += len;
            continue;
        }
        if (sql[i] == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++k);
        } else {
            out += sql[i];
        }
        ++i;
    }
    if (count) *count = k;
    return out;
}

QString leadingKeyword(const QString& sql)
{
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == QLatin1Char('(')) { ++i; continue; }
        if (int k = skipLength(sql, i); k && sql[i] != QLatin1Char('\'') && sql[i] != QLatin1Char('"')) { i += k; continue; }
        break;
    }
    int j = i;
    while (j < n && sql[j].isLetter()) ++j;
    return sql.mid(i, j - i).toUpper();
}

namespace {
// -1 marks a character that is no digit; it cannot be mistaken for a result, as those are never
// negative.
inline int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}
} // namespace

QDate parseIsoDate(const char* s, int len)
{
    // The length is tested first, so the fixed positions below are read only when ten characters
    // exist.
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return QDate::fromString(QString::fromLatin1(s, len), Qt::ISODate);
    const int y = digits(s, 4), m = digits(s + 5, 2), d = digits(s + 8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    return QDate(y, m, d);
}

namespace {
[[noreturn]] void moneyOutOfRange(const QString& text)
{
    throw DbError(ErrorCode::OutOfRange, QStringLiteral("Gespeicherter Betrag %1 liegt außerhalb des Wertebereichs").arg(text));
}
} // namespace

kh::Currency storedMoney(kh::Currency value)
{
    if (!value.fitsStorage()) moneyOutOfRange(value.toPlainString());
    return value;
}

kh::Currency storedMoneyFromUnits(qint64 units)
{
    // The limit is divided rather than units multiplied, since that product could overflow.
    if (units > kh::Currency::MaxStoredRaw / kh::Currency::Scale || units < -kh::Currency::MaxStoredRaw / kh::Currency::Scale)
        moneyOutOfRange(QString::number(units));
    return kh::Currency::fromInt(units);
}

kh::Currency storedMoneyFromDouble(double value)
{
    // Written as a negated "less than" so that NaN, which fails every comparison, is refused along
    // with infinities and large values.
    if (!(std::fabs(value) < 1e14)) moneyOutOfRange(QString::number(value, 'g', 17));
    return storedMoney(kh::Currency::fromDouble(value));
}

kh::Currency parseMoney(const char* s, int len)
{
    int i = 0;
    const bool negative = len > 0 && s[0] == '-';
    if (negative) ++i;
    while (i + 1 < len && s[i] == '0' && s[i + 1] >= '0' && s[i + 1] <= '9') ++i;   // leading zeros
    qint64 whole = 0;
    int wholeDigits = 0;
    // At most 15 digits are gathered, which keeps whole within qint64; a sixteenth is refused
    // below.
    for (; i < len && s[i] >= '0' && s[i] <= '9' && wholeDigits < 15; ++i, ++wholeDigits) whole = whole * 10 + (s[i] - '0');
    if (wholeDigits == 15 && i < len && s[i] >= '0' && s[i] <= '9') moneyOutOfRange(QString::fromUtf8(s, len));
    qint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < len && s[i] == '.') {
        for (++i; i < len && s[i] >= '0' && s[i] <= '9'; ++i, ++fracDigits) {
            // Four decimals are kept and the fifth alone decides the rounding; further digits are
            // only counted.
            if (fracDigits < 4) frac = frac * 10 + (s[i] - '0');
            else if (fracDigits == 4) roundUp = s[i] >= '5';
        }
    }
    // Fifteen whole digits are refused before the scaling further down. Text not fully consumed
    // goes on to the other spellings instead.
    if (i == len && wholeDigits + fracDigits > 0 && wholeDigits > 14) moneyOutOfRange(QString::fromUtf8(s, len));
    if (i != len || wholeDigits + fracDigits == 0) {
        // other spellings (an exponent); no number at all reads as 0 as before
        const QString text = QString::fromUtf8(s, len);
        if (auto c = kh::Currency::parse(text)) return storedMoney(*c);
        bool isNumber = false;
        const double d = text.toDouble(&isNumber);
        // NaN falls through to 0, while an infinity is thrown as out of range.
        if (isNumber && !std::isnan(d)) return storedMoneyFromDouble(d);
        return kh::Currency();
    }
    // Pads to four decimals: "1.5" has frac 5, which becomes 5000.
    for (int k = fracDigits; k < 4; ++k) frac *= 10;
    // Rounding works on the magnitude and the sign comes last, so halves move away from zero:
    // "-1.23455" has frac 2345, raised to 2346, and is then negated.
    const qint64 raw = whole * kh::Currency::Scale + frac + (roundUp ? 1 : 0);
    return storedMoney(kh::Currency::fromRaw(negative ? -raw : raw));
}

// Seconds and fraction are optional: "12:30" reads as 12:30:00. Text that is too short or lacks
// digits gives a null time, and QTime itself rejects values such as hour 25.
QTime parseIsoTime(const char* s, int len)
{
    if (len < 5) return {};
    const int h = digits(s, 2), mi = digits(s + 3, 2);
    int sec = 0, ms = 0;
    if (len >= 8) sec = digits(s + 6, 2);
    if (len > 9 && s[8] == '.') {
        // fraction of a second, any number of digits; milliseconds kept
        int f = 0, scale = 0;
        for (int i = 9; i < len && scale < 3 && s[i] >= '0' && s[i] <= '9'; ++i, ++scale) f = f * 10 + (s[i] - '0');
        // Scales short fractions to milliseconds: ".5" gives 500. Longer ones are cut, not
        // rounded: ".1239" gives 123.
        while (scale < 3) { f *= 10; ++scale; }
        ms = f;
    }
    if (h < 0 || mi < 0 || sec < 0) return {};
    return QTime(h, mi, sec, ms);
}

QDateTime parseIsoDateTime(const char* s, int len)
{
    const QDate d = parseIsoDate(s, len);
    if (!d.isValid()) return {};
    QTime t(0, 0);
    // The time starts behind the one separator at position 10, whichever character that is; a date
    // alone means midnight.
    if (len > 11) t = parseIsoTime(s + 11, len - 11);
    return QDateTime(d, t);
}

QString isoDate(const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Years of four digits written here, every other year (and no date) as
    // the date writes itself.
    if (!d.isValid() || y < 1 || y > 9999) return d.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-',
                               char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    // The constructor copies the ten characters, so the local array may go away.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString isoTime(const QTime& t)
{
    // Milliseconds are written only when there are some; parseIsoTime reads both forms.
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

QString isoDateTime(const QDateTime& dt)
{
    return isoDate(dt.date()) + QLatin1Char(' ') + isoTime(dt.time());
}

} // namespace kh::db::detail
