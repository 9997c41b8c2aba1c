#pragma once
// DATEV's KNE transfer files: the control file "EV01", the master-data file
// "ED00001" with the person accounts and the booking file "ED00002".
//
// Files are plain byte streams, one byte per character in the DOS code page.
// Every file is written under a temporary name (QSaveFile) and takes its
// final name only at commit(): a run that fails or is killed leaves nothing
// new under a final name.
//
// Data files are sequences of 256-byte blocks. A record goes into the current
// block only while the used bytes plus its length stay below 250; otherwise
// the block is filled with 0x00 first. So a record never straddles a block
// and the last seven bytes of every block are 0x00. A master record too long
// for one block is placed field by field under the same rule.

#include "core/base/Codepage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QSaveFile;

namespace kh::kne {

// Raised when a file cannot be written or a value cannot be placed.
class KneError : public std::runtime_error
{
public:
    explicit KneError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The version text of a run: "1," + length + "," + length + ",SELF".
QString versionText(int accountLength);
// The version text of this program run (set before the run; "1,4,4,SELF" until then).
void SetVersionText(int accountLength);
const QString& VersionText();

// The KNE currency code of a booking's "ISO" or "WKz" value: the fifteen
// codes themselves, "1".."14" in table order, "99" EUR, other numbers empty;
// any other text raises KneError.
QString currencyCode(const QString& value);

// Text conversion of the fields marked converted.
// ansi: the source was Windows ANSI (or the ZIRON variant); masterText: the
// DOS accents become base letters when not ansi (booking texts stay).
// replaced is set when a character had to become ".". An empty text gives ".".
QByteArray convertText(const QString& text, bool ansi, bool masterText, bool* replaced = nullptr);
// The same, appended to out; returns whether a character was replaced.
bool appendConvertedText(QByteArray& out, QStringView text, bool ansi, bool masterText);
// Whether a byte may stand in a converted text.
bool allowedByte(unsigned char b);

// A DATEV amount text ("+11900", "-550", "+000") as cents; throws KneError
// for anything else.
qint64 amountCents(const QString& datevAmount);

// What the writers report: lines for the result text and for the protocol.
struct KneSinks
{
    std::function<void(const QString&)> result;
    std::function<void(const QString&)> protocol;
};

extern const char* const SpecialCharWarning;

// Zero-filled: padded on the left with "0", cut to the width keeping the
// leftmost characters. Blank-filled: padded on the right with blanks, cut.
QString zeroFilled(const QString& text, int width);
QString blankFilled(const QString& text, int width);

class TKNEControlfile
{
public:
    // Opens path anew (temporary name). Throws KneError when it cannot.
    TKNEControlfile(const QString& path, const QString& adviser, const QString& secondAdviser, int fileCount,
                   int lastFile);
    ~TKNEControlfile();

    void WriteHeader();
    void WriteEntry(int fileNumber, const QString& ApplicationNumber, int BlockCount, const QString& PeriodFrom,
                    const QString& PeriodTo, const QString& userTag, const QString& client, const QString& batch,
                    const QString& version);
    void commit();
    const QByteArray& bytes() const { return m_bytes; }

private:
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QByteArray m_bytes;
    QString m_adviser, m_second;
    int m_count, m_last;
};

// Base of both data files.
class TKNEDatenbasis
{
public:
    virtual ~TKNEDatenbasis();

    // Switches the file to the ANSI text conversion.
    void SetAnsi() { m_ansi = true; }
    bool ansi() const { return m_ansi; }
    // End record and last block filled.
    void Finish();
    // Bytes written divided by 256, rounded up.
    int BlockCount() const { return int((m_bytes.size() + 255) / 256); }
    qint64 bytesWritten() const { return m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }
    bool finished() const { return m_finished; }
    // Gives the file its final name; throws KneError when that fails.
    void commit();

    virtual QString ApplicationNumber() const = 0;
    virtual QString PeriodFrom() const = 0;
    virtual QString PeriodTo() const = 0;

protected:
    TKNEDatenbasis(const QString& path, KneSinks sinks);
    // A record under the block rule.
    void record(const QByteArray& bytes);
    // Header and version record.
    void head(const QByteArray& header, char versionTag, const QString& version);
    virtual QByteArray endRecord() const = 0;
    QByteArray converted(const QString& text, bool masterText, bool debtor = false);
    QByteArray raw(const QString& text) const;
    void appendRaw(QByteArray& out, QStringView text) const;
    void appendConverted(QByteArray& out, QStringView text, bool masterText, bool debtor = false);

    KneSinks m_sinks;

private:
    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QByteArray m_bytes;
    bool m_ansi = false;
    bool m_warned = false;
    bool m_finished = false;
};

// A person account as the master-data file takes it.
struct KneDebtor
{
    QString account, name, street, postalCode, town, bankName, bankAccount, bankCode, netDays, discountPercent,
        vatNumber, branch;
};
struct KneCreditor
{
    QString account, name, shortName, street, postalCode, town, netDays, discount1Days, discount1Percent,
        discount2Days, discount2Percent, vatNumber, branch;
};

class TKNEStammdatenfile : public TKNEDatenbasis
{
public:
    // rawCodepage: the code page of texts written as they come.
    TKNEStammdatenfile(const QString& path, KneSinks sinks = {});
    void WriteHeader(const QString& userTag, const QString& adviser, const QString& client, const QString& year,
                     const QString& version);
    void WriteDebitor(const KneDebtor& d);
    void WriteKreditor(const KneCreditor& c);
    // A master record from its fields (number, value already in file bytes).
    void writeFields(const QList<QPair<int, QByteArray>>& fields);

    QString ApplicationNumber() const override { return QStringLiteral("13"); }
    QString PeriodFrom() const override { return QString(10, QLatin1Char(' ')); }
    QString PeriodTo() const override { return QString(6, QLatin1Char(' ')); }

protected:
    QByteArray endRecord() const override { return QByteArrayLiteral("z"); }
};

// One booking record's parts (texts; empty parts marked "when given" are left out).
struct KneBooking
{
    QString amount;          // DATEV amount text
    QString bookingAccount;  // the booking's account ("e")
    QString date;            // ddmm
    QString account;         // the entry's account ("a")
    QString documentNumber;
    QString currency;        // "ISO"/"WKz" value, translated by currencyCode
    QString costCentre;
    QString dueDate;         // ddmmyy, written without leading zeros
    QString documentField2;  // a second document number, written as it is (in place of a due date)
    QString text;
    QString baseAmount;      // foreign-currency records only
    QString baseCurrency;
    QString rate;
    QString costUnit;
    QString vatNumber;
};

class TKNEBuchungsfile : public TKNEDatenbasis
{
public:
    TKNEBuchungsfile(const QString& path, KneSinks sinks = {});
    void WriteHeader(const QString& userTag, const QString& adviser, const QString& client, const QString& batch,
                     const QString& from, const QString& to, const QString& version);
    void WriteRecord(const KneBooking& b);
    qint64 total() const { return m_total; }

    QString ApplicationNumber() const override { return QStringLiteral("11"); }
    QString PeriodFrom() const override { return QStringLiteral("0000") + m_from; }
    QString PeriodTo() const override { return m_to; }

protected:
    QByteArray endRecord() const override;

private:
    qint64 m_total = 0;
    QString m_from, m_to;
    QString m_currencyValue, m_currencyCode;  // the last translation, kept
    bool m_currencyKnown = false;
    QByteArray m_record;   // the record being put together, its room kept for the next
};

// True when the run may go on: the target holds no "Dv01" (any case), or the
// user agrees to add to the DATEV data there.
bool CheckDestPath(const QString& dir, const std::function<bool(const QString&)>& ask);

} // namespace kh::kne
