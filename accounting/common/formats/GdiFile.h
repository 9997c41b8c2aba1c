#pragma once
// The GDI interface file GDIFIBU2.STD: the tagged lines through which both
// hand-over programs give bookings and person accounts to the GDI accounting
// program, the rules that turn the work-table rows of one document into its
// contra-account lines, and the parser that reads a line back.
//
// The file is written under a temporary name and takes its final name only
// when complete (QSaveFile), under the lock file "GDIFIBU2.STD.lock" that the
// converter's marking of taken-over lines takes as well: a failed or killed
// transfer leaves the old file as it was.

#include "core/base/Currency.h"
#include "core/base/RecordLayout.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QSaveFile;

namespace kh::gdi {

// One row of the work table GDITAB as the writers read it. Optional values
// are the columns that may be null.
struct GdiRow
{
    QString K;                      // "V" sales, "E" purchase, "Z" payment
    QString A;                      // document type letter / payment kind
    qint64 NR = 0;
    std::optional<qint64> KONTO;
    std::optional<qint64> HKONTO;
    double SATZ = 0;
    std::optional<QDate> DATUM;
    QString FIBU;                   // null: QString()
    kh::Currency BWERT;
    kh::Currency NETTO;
    std::optional<kh::Currency> BRUTTO;
    kh::Currency STEUER;
    int WA = 1;
    qint64 ADRESS = 0;
    QString NAME;                   // null: QString(); empty but not null: ""
    kh::Currency STBETRAG;
    std::optional<qint64> ST1, ST2, NTG;
    std::optional<double> SP1, SP2;
    QString TEXT;
    std::optional<QDate> ZDATUM;
    qint64 K1 = 0;
};

// A customer or supplier as its [Pk] line shows it (the columns' text forms).
struct GdiPerson
{
    QString nummer, name, suchname, strasse, plz, ort, ustId;
    std::optional<int> besteuerung;
};

// One row of the currency table.
struct GdiWaehrung
{
    QString fibu;
    double faktor = 1;
};

// The value formats, independent of the user's locale.
QString GDIBetrag(kh::Currency value);           // "119.00", "-5.50"
QString GDIFaktor(double value);                 // "1", "1.95583"; never an exponent
QString GDIDatum(const std::optional<QDate>& d); // "310107"; empty for none
QString GDIBelegNr(qint64 nr, int digits = 0);   // the last `digits` digits when > 0

// The lines, each from its field table.
QString headerLine(bool euro, int index);        // index 0..2
QString waehrungLine(const GdiWaehrung& w);
QString personLine(const GdiPerson& p);
QString belegLine(const GdiRow& first);          // throws for a null DATUM or BRUTTO
QString gegenkontoLine(const QString& konto, const QString& text, kh::Currency steuer, kh::Currency betrag);
QString zahlungLine(const GdiRow& row);          // throws for a null ZDATUM or BRUTTO
QString zahlungGegenkontoLine(const GdiRow& row);
QString zahlungSteuerLine(const GdiRow& row);

// A contra-account line of a document: account, text, amount and tax after
// the sign rule.
struct GdiContra
{
    QString konto;
    QString text;
    kh::Currency betrag;
    kh::Currency steuer;
};
// The contra lines of one document from its rows (adjacent, ordered by
// KONTO): one per account group, the rounding difference on the last group,
// groups of amount 0 left out. grossEqualsNet: the flat-rate farmers' mode.
std::vector<GdiContra> contraLines(const GdiRow* rows, size_t count, bool grossEqualsNet);
// Whether row b starts another document than row a (K, A or NR differ).
bool newDocument(const GdiRow& a, const GdiRow& b);

// The number of lines marked as taken over ("[XX]"; characters 2 and 3).
int GDIZaehleMarkierte(const QString& path);
// The number of bookings not yet taken over ("[Bu]" lines).
int countOpenBookings(const QString& path);

// The file being written; one at a time.
class GdiFile
{
public:
    // Asked when the old file still holds bookings not taken over; false
    // ends the transfer without a word.
    using Question = std::function<bool(const QString& text)>;

    GdiFile();
    ~GdiFile();   // an uncommitted file is discarded, the old one stays

    // Opens the file for writing; false when the user declined the question.
    // Throws when the directory is missing or the file is locked by another run.
    bool GDIDateiOeffnen(const QString& path, const Question& ask);
    void GDISchreibeKopf(bool euro);
    void GDISchreibeWaehrungen(const std::vector<GdiWaehrung>& rows);
    void GDISchreibeKunden(const std::vector<GdiPerson>& rows);
    void GDISchreibeLieferanten(const std::vector<GdiPerson>& rows);
    void GDISchreibeBeleg(const GdiRow& first);
    void GDISchreibeGegenkonto(const QString& konto, const QString& text, kh::Currency steuer, kh::Currency betrag);
    void GDISchreibeZahlung(const GdiRow& row);
    void GDISchreibeZahlungGegenkonto(const GdiRow& row);
    void GDISchreibeZahlungSteuer(const GdiRow& row);
    // Gives the file its final name; throws when that fails.
    void commit();
    bool isOpen() const;
    // Bytes written so far (for the benchmark's comparison).
    qint64 bytesWritten() const { return m_written; }

private:
    void line(const QString& text);
    void flush();
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

// The records that a line is parsed into; every field is a text.
struct PKRecord
{
    QString Pk, SuN, Nam, PLZ, Ort, UId, LKz, StN, Lnd, Str;
};
struct BURecord
{
    QString Kind, Art, Bu, BNr, Dat, Txt, Btr, BDa, NTg, S1T, S2T, S1Proz, S2Proz, RBt, WBt, WKz, WFa, ZaV, BIL;
    QString GKt, GBtr, GStB, GTxt, Rest;
};
extern PKRecord _PKRecord;
extern BURecord _BURecord;

// Parses one line into the two records (names without regard to case).
void GDIZeileLesen(const QString& line, PKRecord& pk = _PKRecord, BURecord& bu = _BURecord);

} // namespace kh::gdi
