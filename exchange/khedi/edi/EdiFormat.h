#pragma once
// The number, date and check routines the EDI writers share. Numbers are
// written in the suite's fixed German notation (decimal comma); a printf-style
// "%w.df" rounds the decimal value half away from zero: a Currency exactly,
// a double taken at its fifteen significant digits (2.675 gives "2,68",
// never the binary 2.67499...).

#include "core/base/Currency.h"

#include <QDate>
#include <QLatin1StringView>
#include <QVarLengthArray>

#include <memory>
#include <QString>
#include <QStringView>

namespace kh::khedi {

// The text trimmed as QStringView::trimmed() does; a text that starts and
// ends with a visible ASCII character is taken as it is, without the call.
inline QStringView trimmedText(QStringView text)
{
    const auto visible = [](char16_t c) { return c > 0x20 && c < 0x7F; };
    if (text.isEmpty() || (visible(text.front().unicode()) && visible(text.back().unicode())))
        return text;
    return text.trimmed();
}
inline QLatin1StringView trimmedText(QLatin1StringView text)
{
    const auto visible = [](char c) { return c > 0x20 && c < 0x7F; };
    if (text.isEmpty() || (visible(text.front().toLatin1()) && visible(text.back().toLatin1())))
        return text;
    return text.trimmed();
}

// A short text kept in place (a longer one on the heap): the writers place
// many numbers into their records without making a string of each.
class ShortText
{
public:
    // Room for n characters, to be filled.
    QChar* resize(qsizetype n)
    {
        m_size = n;
        if (n <= Capacity)
            return m_chars;
        m_long = QString(n, Qt::Uninitialized);
        return m_long.data();
    }
    QStringView view() const { return m_size <= Capacity ? QStringView(m_chars, m_size) : QStringView(m_long); }
    operator QStringView() const { return view(); }
    QString toString() const { return m_size <= Capacity ? QString(m_chars, m_size) : m_long; }

private:
    static constexpr qsizetype Capacity = 40;
    QChar m_chars[Capacity];
    qsizetype m_size = 0;
    QString m_long;
};

// A number's text as ASCII bytes, kept in place (a longer one on the heap):
// what the writers put into their records.
class NumberText
{
public:
    NumberText() = default;
    NumberText(NumberText&&) = default;
    NumberText& operator=(NumberText&&) = default;
    // Room for n characters, to be filled (what was there is not kept).
    char* resize(qsizetype n)
    {
        m_size = n;
        if (n <= Capacity)
            return m_chars;
        m_long = std::make_unique<char[]>(size_t(n));
        return m_long.get();
    }
    qsizetype size() const { return m_size; }
    QLatin1StringView view() const { return QLatin1StringView(m_size <= Capacity ? m_chars : m_long.get(), m_size); }
    operator QLatin1StringView() const { return view(); }

private:
    static constexpr qsizetype Capacity = 48;
    char m_chars[Capacity];
    qsizetype m_size = 0;
    std::unique_ptr<char[]> m_long;
};

// A printf-style "%[-]w.df", read once.
struct NumberFormat
{
    bool left = false;
    int width = 0;
    int precision = 6;
};
// Throws std::invalid_argument for another format.
NumberFormat numberFormat(const QString& format);
// formatFixed by a format read once; bare: unpadded (as trimmed); point:
// the decimal separator.
NumberText fixedNumber(const NumberFormat& format, Currency value, bool bare = false, char point = ',');
NumberText fixedNumber(const NumberFormat& format, double value, bool bare = false, char point = ',');
// NullLinks of a number's text.
NumberText nullLinksNumber(const NumberText& text, int n);
// The room bareNumberAt needs at its target.
constexpr qsizetype kBareNumberRoom = 40;   // at least 32
// fixedNumber(format, value, true, point) written straight at out (room for
// kBareNumberRoom bytes) for the common values: at most eight decimals
// (nine for a double) and a value that needs no slow rounding; the end of the
// bytes written, or nullptr (nothing written) for any other value, which
// fixedNumber then gives.
char* bareNumberAt(const NumberFormat& format, Currency value, char point, char* out);
char* bareNumberAt(const NumberFormat& format, double value, char point, char* out);
// The decimal digits of a whole number (a leading "-" when negative) at out
// (room for 20 bytes); the end of the bytes written.
char* integerAt(qint64 value, char* out);

// printf-style "%[-]w.df" ("%10.2f", "%-17.2f", "%4.0f") with a decimal comma.
QString formatFixed(const QString& format, Currency value);
QString formatFixed(const QString& format, double value);

// The text trimmed and left-padded with "0" to n characters; a longer text
// keeps its last n characters.
QString NullLinks(const QString& text, int n);
// The same texts in place.
ShortText formatFixedText(const QString& format, Currency value);
ShortText formatFixedText(const QString& format, double value);
ShortText NullLinksText(QStringView text, int n);
ShortText ZahlTextText(const QString& format, double value);
ShortText ZahlTextText(const QString& format, Currency value);
ShortText ZahlPunktText(const QString& format, int n, double value);
ShortText ZahlPunktText(const QString& format, int n, Currency value);
// The decimal digits of a whole number (a leading "-" when negative).
NumberText integerText(qint64 value);
// formatFixed, trimmed, "," replaced by ".", then NullLinks to n.
QString ZahlPunkt(const QString& format, int n, double value);
QString ZahlPunkt(const QString& format, int n, Currency value);
// formatFixed, trimmed (decimal comma).
QString ZahlText(const QString& format, double value);
QString ZahlText(const QString& format, Currency value);
// "ddmmyy"; an invalid date gives "".
QString DatumKurz(const QDate& date);
// formatDate's text for the patterns it writes straight, at out (room for
// 10 bytes); the end of the bytes written, or nullptr (nothing written) for
// an invalid date, a year outside 1000..9999 or another pattern.
char* dateAt(const QDate& date, QStringView format, char* out);
// The date by a QDate pattern; "yyyyMMdd", "dd.MM.yyyy" and "ddMMyy" of a
// year 1000..9999 written straight, every other one by QDate.
QString formatDate(const QDate& date, const QString& format);

// GS1 keys: the last digit is the mod-10 check digit over the others
// (weights 3 and 1 from the right). A GLN has 13 digits; an EAN 8, 12, 13 or 14.
bool gs1CheckDigitValid(const QString& digits);
bool glnValid(const QString& gln);
bool eanValid(const QString& ean);

// The new list number against the last one.
enum class ListNumberCheck { NewList, Repeat, Invalid };
ListNumberCheck checkListNumber(int newNumber, int lastNumber);

// The export file name: with mitRL the trimmed name followed by the list
// number in five digits, otherwise the trimmed name; either way the
// extension replaced by the suffix (".TXT" for an empty one).
QString outputFileName(const QString& name, const QString& suffix, bool mitRL, int listNumber);

} // namespace kh::khedi
