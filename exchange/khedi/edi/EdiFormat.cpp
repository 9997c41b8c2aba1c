#include "exchange/khedi/edi/EdiFormat.h"


#include <cmath>
#include <cstdlib>

namespace kh::khedi {

namespace {

struct FixedFormat
{
    bool left = false;
    int width = 0;
    int precision = 6;
};

FixedFormat parseFormat(const QString& format)
{
    // "%[-][width][.precision]f"
    const auto bad = [&format] { return std::invalid_argument("Ungültiges Zahlenformat " + format.toStdString()); };
    if (format.size() < 2 || format.front() != QLatin1Char('%') || format.back() != QLatin1Char('f'))
        throw bad();
    FixedFormat f;
    qsizetype i = 1;
    const qsizetype end = format.size() - 1;
    if (i < end && format.at(i) == QLatin1Char('-')) {
        f.left = true;
        ++i;
    }
    const auto number = [&](int& out) {
        const qsizetype from = i;
        int v = 0;
        while (i < end && format.at(i).isDigit())
            v = v * 10 + (format.at(i++).unicode() - '0');
        if (i != from)
            out = v;
        return i != from;
    };
    number(f.width);
    if (i < end && format.at(i) == QLatin1Char('.')) {
        ++i;
        if (!number(f.precision))
            throw bad();
    }
    if (i != end)
        throw bad();
    return f;
}

// digits (no sign) with `scale` digits after the point, rounded half away
// from zero to `precision` decimals and written with a decimal comma.
QString roundDecimal(bool negative, QString digits, int scale, const FixedFormat& f)
{
    if (scale < 0) {
        digits.append(QString(-scale, QLatin1Char('0')));
        scale = 0;
    }
    if (scale > f.precision) {
        const int cut = scale - f.precision;
        if (digits.size() <= cut)
            digits = QString(cut + 1 - digits.size(), QLatin1Char('0')) + digits;
        const bool up = digits.at(digits.size() - cut) >= QLatin1Char('5');
        digits.chop(cut);
        if (up) {
            int i = int(digits.size()) - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i < 0)
                digits.prepend(QLatin1Char('1'));
            else
                digits[i] = QChar(digits.at(i).unicode() + 1);
        }
        scale = f.precision;
    }
    if (scale < f.precision) {
        digits.append(QString(f.precision - scale, QLatin1Char('0')));
        scale = f.precision;
    }
    if (digits.size() <= scale)
        digits = QString(scale + 1 - digits.size(), QLatin1Char('0')) + digits;
    // Leading zeros of the whole part go, one stays.
    int lead = 0;
    while (lead < digits.size() - scale - 1 && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    digits.remove(0, lead);
    bool zero = true;
    for (const QChar c : std::as_const(digits))
        if (c != QLatin1Char('0')) {
            zero = false;
            break;
        }
    QString text = digits.left(digits.size() - scale);
    if (scale > 0)
        text += QLatin1Char(',') + digits.right(scale);
    // A value that rounds to zero carries no sign.
    if (negative && !zero)
        text.prepend(QLatin1Char('-'));
    return f.left ? text.leftJustified(f.width, QLatin1Char(' ')) : text.rightJustified(f.width, QLatin1Char(' '));
}

} // namespace

QString formatFixed(const QString& format, Currency value)
{
    const FixedFormat f = parseFormat(format);
    const std::int64_t raw = value.raw();
    const bool negative = raw < 0;
    const unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
    return roundDecimal(negative, QString::number(mag), 4, f);
}

QString formatFixed(const QString& format, double value)
{
    const FixedFormat f = parseFormat(format);
    if (!std::isfinite(value))
        throw std::invalid_argument("Kein endlicher Zahlenwert");
    if (value == 0)
        return roundDecimal(false, QStringLiteral("0"), 0, f);
    // Fifteen significant digits: d.dddddddddddddde±x
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    return roundDecimal(value < 0, digits, 14 - exponent, f);
}

QString NullLinks(const QString& text, int n)
{
    const QString t = text.trimmed();
    if (t.size() >= n)
        return t.right(n);
    return QString(n - t.size(), QLatin1Char('0')) + t;
}

QString ZahlPunkt(const QString& format, int n, double value)
{
    return NullLinks(formatFixed(format, value).trimmed().replace(QLatin1Char(','), QLatin1Char('.')), n);
}

QString ZahlPunkt(const QString& format, int n, Currency value)
{
    return NullLinks(formatFixed(format, value).trimmed().replace(QLatin1Char(','), QLatin1Char('.')), n);
}

QString ZahlText(const QString& format, double value)
{
    return formatFixed(format, value).trimmed();
}

QString ZahlText(const QString& format, Currency value)
{
    return formatFixed(format, value).trimmed();
}

QString DatumKurz(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("ddMMyy")) : QString();
}

bool gs1CheckDigitValid(const QString& digits)
{
    if (digits.size() < 2)
        return false;
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // From the right, the check digit excluded: weights 3, 1, 3, ...
    const int last = int(digits.size()) - 1;
    for (int i = last - 1, w = 3; i >= 0; --i, w = 4 - w)
        sum += (digits.at(i).unicode() - '0') * w;
    return (10 - sum % 10) % 10 == digits.at(last).unicode() - '0';
}

bool glnValid(const QString& gln)
{
    return gln.size() == 13 && gs1CheckDigitValid(gln);
}

bool eanValid(const QString& ean)
{
    const auto n = ean.size();
    return (n == 8 || n == 12 || n == 13 || n == 14) && gs1CheckDigitValid(ean);
}

ListNumberCheck checkListNumber(int newNumber, int lastNumber)
{
    if (newNumber <= 0 || newNumber > lastNumber + 1)
        return ListNumberCheck::Invalid;
    return newNumber == lastNumber + 1 ? ListNumberCheck::NewList : ListNumberCheck::Repeat;
}

QString outputFileName(const QString& name, const QString& suffix, bool mitRL, int listNumber)
{
    const QString ext = suffix.trimmed().isEmpty() ? QStringLiteral(".TXT") : QLatin1Char('.') + suffix.trimmed();
    QString base = name.trimmed();
    // The extension is what follows the last dot of the file part; it goes
    // before the list number is added, so the number stays in the name.
    const int slash = int(std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(base.lastIndexOf(QLatin1Char('.')));
    if (dot > slash)
        base.truncate(dot);
    if (mitRL)
        base += QString::number(listNumber).rightJustified(5, QLatin1Char('0'));
    return base + ext;
}

} // namespace kh::khedi
