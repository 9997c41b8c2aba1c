/*
 * Turns a value of unknown type into German text. formatValue sorts by type: dates, times and
 * booleans are finished there, while numbers, and texts that read as numbers, become whole
 * ten-thousandths in toTenThousandths and go on to formatNumber. That picks the section for the
 * sign, and formatSection lays the digits into the picture. All steps after the conversion count
 * in ten-thousandths, so 1.5 travels as 15000.
 */
#include "core/base/FormatPicture.h"

#include "core/base/Currency.h"

#include <QLocale>
#include <QStringList>

namespace kh {

namespace {

const QLocale& german()
{
    // Fixed to German, so the output does not depend on the locale of the machine.
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

bool isNumberPicture(const QString& format)
{
    // One "0" or "#" is enough. Date formats such as "dd.MM.yyyy" hold neither, which is how
    // formatValue tells the two kinds of format apart.
    return format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
}

bool isPictureChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

} // namespace

bool isNumeric(const QVariant& value)
{
    // Currency is a custom type whose id is known only at run time, so it cannot be a case of the
    // switch. Booleans are not in the list and do not count as numbers.
    if (value.userType() == qMetaTypeId<Currency>())
        return true;
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Accepts more than isNumeric: a text that Currency can parse also succeeds. On false, out is left
// untouched.
bool toTenThousandths(const QVariant& value, qint64* out)
{
    if (value.userType() == qMetaTypeId<Currency>()) {
        *out = value.value<Currency>().raw();
        return true;
    }
    if (isNumeric(value)) {
        *out = Currency::fromVariant(value).raw();
        return true;
    }
    if (value.typeId() == QMetaType::QString) {
        const auto parsed = Currency::parse(value.toString());
        if (parsed) {
            *out = parsed->raw();
            return true;
        }
    }
    return false;
}

namespace {

QString formatSection(qint64 tenThousandths, const QString& picture)
{
    int first = -1, last = -1;
    for (int i = 0; i < picture.size(); ++i)
        if (picture[i] == QLatin1Char('0') || picture[i] == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    // Without a digit there is no place to put the number: the amount is shown with two decimals
    // and the text of the picture is not used.
    if (first < 0)
        return Currency::fromRaw(tenThousandths).toGermanString(2);
    // The picture may start or end with separators ("#,##0.00"): take the
    // whole run of picture characters around the digits.
    while (first > 0 && isPictureChar(picture[first - 1]))
        --first;
    while (last + 1 < picture.size() && isPictureChar(picture[last + 1]))
        ++last;
    // For "#,##0.00 kg" the core is "#,##0.00" with the point at index 5, so two decimals are
    // required; 12345000 gives "1.234,50" and " kg" is put back at the end.
    const QString core = picture.mid(first, last - first + 1);
    const int dot = int(core.indexOf(QLatin1Char('.')));
    // A "," anywhere in the picture asks for thousands separators ("0.00#,##"
    // too); after the point "0" is a digit always shown and "#" a digit shown
    // only when it is not a trailing zero.
    const bool thousands = core.contains(QLatin1Char(','));
    int required = 0, optional = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < core.size(); ++i) {
            if (core[i] == QLatin1Char('0'))
                ++required;
            else if (core[i] == QLatin1Char('#'))
                ++optional;
        }
    const int decimals = required + optional;

    const Currency amount = Currency::fromRaw(tenThousandths);
    // The value holds no more than four decimals; further required digits are added as zeros
    // below.
    QString text = amount.toGermanString(qMin(decimals, 4), thousands);
    if (optional > 0) {
        // Drop trailing zeros of the optional digits, never below the required ones.
        const int comma = int(text.lastIndexOf(QLatin1Char(',')));
        int keep = int(text.size());
        // With "0.0##" the value 1.5 starts as "1,500" and stops at "1,5", since one decimal is
        // required. With "0.##" the value 2 loses both zeros, and then its comma as well.
        while (comma >= 0 && keep - comma - 1 > required && text[keep - 1] == QLatin1Char('0'))
            --keep;
        if (comma >= 0 && keep == comma + 1)
            --keep; // no decimals left: no comma either
        text.truncate(keep);
    }
    if (required > 4)
        text += QString(required - 4, QLatin1Char('0'));
    return picture.left(first) + text + picture.mid(last + 1);
}

} // namespace

QString formatNumber(qint64 tenThousandths, const QString& picture)
{
    const QStringList sections = picture.split(QLatin1Char(';'));
    // A negative or zero section without digits is plain text ("-" for zero).
    if (tenThousandths == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return isNumberPicture(sections[2]) ? formatSection(0, sections[2]) : sections[2];
    // A missing or empty negative section falls through to the first section, with the amount
    // still negative.
    if (tenThousandths < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        const QString& negative = sections[1];
        if (!isNumberPicture(negative))
            return negative;
        // The section gets the amount without its sign, so the sign has to come from the section
        // or be put in front. For -5 the section "(0.00)" gives "(5,00)", while "0" gives "5" and
        // then "-5".
        const QString text = formatSection(-tenThousandths, negative);
        // A section without a sign of its own ("#0;0") must not turn a
        // negative amount into a positive one.
        if (negative.contains(QLatin1Char('-')) || negative.contains(QLatin1Char('(')))
            return text;
        // Rounded to nothing, the amount has no sign to show.
        return text == formatSection(0, negative) ? text : QLatin1Char('-') + text;
    }
    return formatSection(tenThousandths, sections.first());
}

QString germanDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString germanTime(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("hh:mm")) : QString();
}

QString formatValue(const QVariant& value, const QString& format)
{
    // Must come first: a null value still has a type and would otherwise be formatted as one.
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    if (type == QMetaType::QDate)
        return format.isEmpty() ? germanDate(value.toDate()) : german().toString(value.toDate(), format);
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return format.isEmpty() ? germanDate(dt.date()) + QLatin1Char(' ') + germanTime(dt.time())
                                : german().toString(dt, format);
    }
    if (type == QMetaType::QTime)
        return format.isEmpty() ? germanTime(value.toTime()) : german().toString(value.toTime(), format);
    // The format is ignored for booleans.
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");

    qint64 raw = 0;
    if (isNumeric(value) && toTenThousandths(value, &raw)) {
        if (!format.isEmpty())
            return formatNumber(raw, format);
        // Whole numbers have no fraction, so the division loses nothing: 4711 is held as 47110000
        // and printed as "4711", without a thousands point.
        const bool whole = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
            || type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort;
        return whole ? QString::number(raw / Currency::Scale) : formatNumber(raw, QStringLiteral("#,##0.00"));
    }
    const QString text = value.toString();
    if (!format.isEmpty()) {
        // A text that is no number stays as it is under a number picture.
        if (isNumberPicture(format) && toTenThousandths(value, &raw))
            return formatNumber(raw, format);
        // The first ten characters are the date part of an ISO text, so "2026-12-17T08:30:00" is
        // formatted as a date too.
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!isNumberPicture(format) && date.isValid())
            return german().toString(date, format);
    }
    return text;
}

} // namespace kh
