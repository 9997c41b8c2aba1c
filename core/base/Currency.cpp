#include "core/base/Currency.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kh {

namespace {

constexpr std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// a / b rounded to the nearest integer, halves away from zero; 0 < b <= 10^4
// (twice the remainder fits).
std::int64_t divRoundAway(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    const std::int64_t r = a % b;
    if (2 * (r < 0 ? -r : r) >= b)
        return a < 0 ? q - 1 : q + 1;
    return q;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    // The shortest decimal text of a double is what the user typed or the
    // engine stored; rounding that text avoids 2.345 becoming 2.34499999.
    // Fast path: far from a half ten-thousandth the product rounds the same
    // way the decimal text would. Only near a half can binary noise (1.00005
    // stored as 1.0000499999...) decide the wrong way; there the shortest
    // decimal text of the double, which is what was typed or stored, decides.
    const double scaled = value * double(Scale);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw std::range_error("Betrag außerhalb des Wertebereichs");
    if (std::fabs(scaled) < 9.0e17) {
        const double frac = std::fabs(scaled - std::trunc(scaled));
        if (std::fabs(frac - 0.5) > 1e-6)
            return fromRaw(static_cast<std::int64_t>(std::llround(scaled)));
    }
    if (auto c = parse(QString::number(value, 'g', QLocale::FloatingPointShortest)))
        return *c;
    return fromRaw(static_cast<std::int64_t>(std::llround(scaled)));
}

std::optional<Currency> Currency::parse(const QString& input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text = text.mid(1).trimmed();
    }
    // Exponent form as a double writes it ("1e-05"): go through the exact decimal digits.
    if (text.contains(u'e', Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        const QString fixed = QString::number(d, 'f', 10);
        auto c = parse(fixed);
        if (!c)
            return std::nullopt;
        return negative ? -*c : *c;
    }
    // Decide the decimal separator: the last of "," and "." when both occur;
    // a lone "," is decimal; a lone "." is decimal unless it groups thousands ("1.234.567").
    const int lastComma = text.lastIndexOf(u',');
    const int lastDot = text.lastIndexOf(u'.');
    QChar decimal;
    if (lastComma >= 0 && lastDot >= 0)
        decimal = lastComma > lastDot ? u',' : u'.';
    else if (lastComma >= 0)
        decimal = text.count(u',') == 1 ? u',' : QChar();
    else if (lastDot >= 0)
        decimal = text.count(u'.') == 1 ? u'.' : QChar();
    QString intPart;
    QString fracPart;
    bool inFrac = false;
    for (QChar ch : text) {
        if (ch == decimal && !inFrac) {
            inFrac = true;
        } else if (ch.isDigit()) {
            (inFrac ? fracPart : intPart).append(ch);
        } else if ((ch == u'.' || ch == u',' || ch == u' ') && !inFrac) {
            continue; // thousands grouping
        } else {
            return std::nullopt;
        }
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    if (intPart.size() > 14)
        return std::nullopt;
    std::int64_t raw = intPart.isEmpty() ? 0 : intPart.toLongLong() * Scale;
    if (!fracPart.isEmpty()) {
        // Digits beyond the fourth decide rounding, halves away from zero.
        const QString four = fracPart.left(4).leftJustified(4, u'0');
        raw += four.toLongLong();
        if (fracPart.size() > 4 && fracPart.at(4) >= u'5')
            raw += 1;
    }
    return fromRaw(negative ? -raw : raw);
}

namespace {

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "1.234.567": a first group of one to three digits (not led by a zero) and
// further groups of exactly three.
bool groupsThousands(QStringView text)
{
    const auto groups = text.split(u'.');
    if (groups.size() < 2 || groups.front().isEmpty() || groups.front().size() > 3 || groups.front().front() == u'0')
        return false;
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (!allDigits(groups[i]) || (i > 0 && groups[i].size() != 3))
            return false;
    return true;
}

} // namespace

std::optional<QString> germanNumberText(const QString& typed)
{
    QStringView text = QStringView(typed).trimmed();
    QString sign;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        if (text.front() == u'-')
            sign = QStringLiteral("-");
        text = text.sliced(1);
    }
    QStringView whole = text;
    QStringView fraction;
    if (const qsizetype comma = text.indexOf(u','); comma >= 0) {
        whole = text.first(comma);
        fraction = text.sliced(comma + 1);
        if (!allDigits(fraction))
            return std::nullopt;  // a second comma, a dot or anything else behind the comma
        if (whole.contains(u'.') && !groupsThousands(whole))
            return std::nullopt;
    } else if (text.contains(u'.') && !groupsThousands(text)) {
        // The number pad's decimal key: one dot that groups nothing.
        if (text.count(u'.') != 1)
            return std::nullopt;
        const qsizetype dot = text.indexOf(u'.');
        whole = text.first(dot);
        fraction = text.sliced(dot + 1);
    }
    QString digits = whole.toString();
    digits.remove(u'.');
    if ((digits.isEmpty() && fraction.isEmpty()) || !allDigits(digits) || !allDigits(fraction))
        return std::nullopt;
    QString out = sign + (digits.isEmpty() ? QStringLiteral("0") : digits);
    if (!fraction.isEmpty())
        out += u'.' + fraction.toString();
    return out;
}

std::optional<Currency> Currency::parseGerman(const QString& typed)
{
    const auto plain = germanNumberText(typed);
    return plain ? parse(*plain) : std::nullopt;
}

Currency Currency::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.canConvert<Currency>() && value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default:
        return parse(value.toString()).value_or(Currency{});
    }
}

QString Currency::toPlainString() const
{
    const std::int64_t a = m_raw < 0 ? -m_raw : m_raw;
    return QStringLiteral("%1%2.%3")
        .arg(m_raw < 0 ? QStringLiteral("-") : QString())
        .arg(a / Scale)
        .arg(a % Scale, 4, 10, QLatin1Char('0'));
}

QString Currency::toGermanString(int decimals, bool thousands) const
{
    decimals = std::clamp(decimals, 0, 4);
    const Currency r = rounded(decimals);
    const std::int64_t a = r.m_raw < 0 ? -r.m_raw : r.m_raw;
    QString whole = QString::number(a / Scale);
    if (thousands) {
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u'.');
    }
    QString out = (r.m_raw < 0 ? QStringLiteral("-") : QString()) + whole;
    if (decimals > 0) {
        const std::int64_t frac = (a % Scale) / pow10(4 - decimals);
        out += u',' + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    }
    return out;
}

Currency Currency::rounded(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    const std::int64_t unit = pow10(4 - decimals);
    return fromRaw(divRoundAway(m_raw, unit) * unit);
}

Currency Currency::roundedHalfEven(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    const std::int64_t unit = pow10(4 - decimals);
    std::int64_t q = m_raw / unit;
    const std::int64_t r = m_raw % unit;
    const std::int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > unit || (twice == unit && (q % 2 != 0)))
        q += m_raw < 0 ? -1 : 1;
    return fromRaw(q * unit);
}

} // namespace kh
