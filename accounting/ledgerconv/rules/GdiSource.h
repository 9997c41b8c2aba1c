#pragma once
// The conversion of one GDI interface file into the KNE files and the OBE
// intermediate files: every person account and booking is checked, the valid
// ones are written, the invalid ones listed in the result text.
//
// All outputs are written under temporary names and take their final names
// only when the run succeeds; a failure, a booking outside the accounting
// year, a "no" to adding to DATEV data already there or a killed run leaves
// nothing new under a final name.

#include "accounting/ledgerconv/rules/Settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kh::ledgerconv {

class ObeTextFile;

// One person account as read.
struct TPk
{
    bool valid = true;
    QString name;
    qint64 number = 0;
    QString street, country, postalCode, town, bankName, bankAccount, bankCode, discount1Percent,
        discount2Percent, discount1Days, discount2Days, netDays, vatNumber, bra, knl;
};

// One contra-account line of a booking.
struct TBuchungsInfo
{
    qint64 account = 0;
    QString amount;  // DATEV amount text
    QString costCentre, costUnit;
};

struct TBuchung
{
    bool valid = true;
    QList<TBuchungsInfo> entries;
    qint64 account = 0;
    QString documentNumber, date, text, netDays, dueDate, valueDate, kpfd, foreignAmount, currency, bll,
        vatNumber, amount;
};

// The failure of opening the files, with the file in hand; the program ends on it.
struct SourceOpenError
{
    QString what;     // "Quelldatei " + path, "PK-Datei " + path or "BU-Datei " + path
    QString message;
};

class TSource
{
public:
    // Reads the source and finds the period; throws SourceOpenError.
    // ziron: the ZIRON variant (ANSI conversion of the KNE texts throughout).
    TSource(const TConvertInfo& info, bool ziron = false, QDateTime now = QDateTime::currentDateTime());
    ~TSource();

    // The run; true when it ran to its end (also with listed records) and
    // its outputs took their final names.
    bool Convert();

    const QString& datumVon() const { return m_von; }
    const QString& datumBis() const { return m_bis; }
    // The result text lines (with the KNE writer's warnings).
    const QStringList& result() const { return m_result; }
    QStringList& result() { return m_result; }
    // The file as it was converted and the lines of its converted bookings.
    const QByteArray& sourceBytes() const { return m_bytes; }
    const QList<int>& convertedLines() const { return m_converted; }
    const QStringList& unconvertedBookings() const { return m_badBookings; }
    const QStringList& unconvertedAccounts() const { return m_badAccounts; }
    // The paths written on success.
    QStringList writtenFiles() const;

private:
    struct Impl;
    bool run(Impl& impl);

    TConvertInfo m_info;
    bool m_ziron;
    QDateTime m_now;
    QByteArray m_bytes;
    QString m_von, m_bis, m_pkPath, m_buPath;
    QStringList m_result, m_badBookings, m_badAccounts;
    QList<int> m_converted;
    std::unique_ptr<ObeTextFile> m_pk, m_bu;
};

// Marks the converted bookings of the source as taken over ("[Bu]" becomes
// "[XX]"): under the hand-over's lock file, only while the file is byte-equal
// to what was converted, through a temporary file beside it. False when it
// could not (the file changed, is locked or cannot be written).
bool MarkBookingsUsed(const QString& sourcePath, const QByteArray& converted, const QList<int>& lines);

} // namespace kh::ledgerconv
