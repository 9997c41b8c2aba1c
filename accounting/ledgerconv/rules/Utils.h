#pragma once
// The converter's plain routines: values out of the tagged lines of the GDI
// interface file and their DATEV text forms (amounts as a sign and cents on
// 64 bits, dates without the year), date arithmetic for due dates, exchange
// rates, a few text and path tests; the error classes and the error box,
// which reaches the window through the services below.

#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <stdexcept>

namespace kh::ledgerconv {

class TProtocol;

// The converter's failures, each with its message.
class ConvError : public std::runtime_error
{
public:
    explicit ConvError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

#define KH_LEDGERCONV_ERROR(Name)                                                                                     \
    class Name : public ConvError                                                                                     \
    {                                                                                                                 \
    public:                                                                                                           \
        using ConvError::ConvError;                                                                                   \
    };
KH_LEDGERCONV_ERROR(EInvalidStringLength)
KH_LEDGERCONV_ERROR(EInvalidFloatValue)
KH_LEDGERCONV_ERROR(EInvalidGDIDate)
KH_LEDGERCONV_ERROR(EInvalidDatevValue)
KH_LEDGERCONV_ERROR(EInvalidStartupInfo)
KH_LEDGERCONV_ERROR(EWrongYear)
KH_LEDGERCONV_ERROR(ENoInputIni)
KH_LEDGERCONV_ERROR(ENoOutputIni)
KH_LEDGERCONV_ERROR(ENoHeaders)
KH_LEDGERCONV_ERROR(ENoBat)
KH_LEDGERCONV_ERROR(EWritePkFail)
KH_LEDGERCONV_ERROR(EWriteBuFail)
#undef KH_LEDGERCONV_ERROR

// Raised after an error box without the go-on flag: the program ends.
class ProgramEnd : public std::exception
{
public:
    const char* what() const noexcept override { return "ProgramEnd"; }
};

enum class MessageIcon { Information, Warning, Error };

// What the logic asks of the window. Unset members are skipped (no box,
// questions answered with yes).
struct Services
{
    TProtocol* protocol = nullptr;
    // Shows the error box (filled with module, routine, message and the go-on line).
    std::function<void(const QString& module, const QString& routine, const QString& message,
                       const QString& goOnLine)> errorBox;
    // A Yes/No question; true for yes.
    std::function<bool(const QString& caption, const QString& text)> ask;
    // A box with an OK button.
    std::function<void(const QString& caption, const QString& text, MessageIcon icon)> message;
};
Services& services();

// One protocol line (nothing without a protocol).
void protocolLine(const QString& text);
// Whether protocol lines go anywhere (to spare building them).
bool protocolActive();
extern const QString Separator;  // 46 "="

// Fills, logs and shows the error box; without goOn throws ProgramEnd afterwards.
void ShowErrorBox(const QString& module, const QString& routine, const QString& message, bool goOn);

// The value of a tag in a line: the tag in its bracket form ("<Nam>=",
// "[Pk]="; given with or without brackets), never text inside another value.
// "<BIL>" counts as "BlL" and "<Uid>" as "UId".
QString GetTokenValue(const QString& line, const QString& tag);
// A line split into its tags once, for reading many tags. The rules are the
// interface file's (see splitTaggedLine): "<name>=" or "[name]=" opens a
// field that runs to the next such tag; a "<" that opens no tag is text.
class TagLine
{
public:
    explicit TagLine(const QString& line);
    TagLine(const TagLine&) = delete;  // its views point into its own line
    TagLine& operator=(const TagLine&) = delete;
    QString value(const QString& tag) const;
    // The name of the first tag ("Pk", "Bu", "GKt"); empty when none.
    QStringView kind() const { return m_names.isEmpty() ? QStringView() : m_names[0]; }

private:
    QString m_line;
    QVarLengthArray<QStringView, 32> m_names, m_values;
};

QString GetAssignedValue(const QString& text);
QString RemoveMarginBlanks(const QString& text);
bool HasChars(const QString& text);
bool IsNumeric(const QString& text);
QString AdjustStringLength(const QString& text, int maxLength, bool strict);

QString GDIDoubleToDatev(const QString& gdiAmount);
QString GDIDateToDatev(const QString& gdiDate);
QString NegateDatev(const QString& datev);
QString DropFirstChar(const QString& text);
QString AddDatev(const QString& a, const QString& b);
QString StripLeadingZeros(const QString& digits);
QString AddDays(const QString& date, int days);
QString DayOfNextMonth(const QString& date, int dayNumber);
// Throws EInvalidDatevValue for a home amount of 0 or a text that is no amount.
QString ExchangeRate(const QString& foreign, const QString& home);
QString ConvertAmount(const QString& datev, const QString& rate);

struct OrtParts
{
    QString country, postalCode, town;
};
OrtParts SplitOrt(const QString& place);

bool PathExists(const QString& dir);
QString ShortPath(const QString& path);
QString NextAbrechnungsnummer(const QString& batch);

// A DATEV amount text as cents; false when it is none.
bool datevCents(const QString& datev, qint64& cents);

} // namespace kh::ledgerconv
