/*
 * Builds the tagged text lines of the accounting interface file, writes them through GdiFile, and
 * parses such lines back into records. The writing side first turns row structs into text with
 * free functions, which check required values and choose signs, then GdiFile encodes, buffers and
 * saves that text. A file must be opened before any line is written, and only commit() puts the
 * new content in place; an instance destroyed earlier discards it. The contra lines of a document
 * come from contraLines(), which groups its rows by account and balances rounding against the
 * document totals. Reading goes line by line through GDIZeileLesen(), where the first tag decides
 * which record the values go into.
 */
#include "accounting/common/formats/GdiFile.h"

#include "core/app/ErrorTags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <array>
#include <cmath>
#include <cstring>

namespace kh::gdi {

PKRecord _PKRecord;
BURecord _BURecord;

namespace {

// The one encoding used for all written lines; it has to agree with the "[ANSI]" line that
// headerLine() puts into the file.
const LayoutFile& gdiFile()
{
    static const LayoutFile f{Codepage::Windows1252, QByteArrayLiteral("\r\n")};
    return f;
}

LayoutField tag(const char* name, const char* t, const char* after = "", bool optional = false)
{
    LayoutField f;
    f.name = QString::fromLatin1(name);
    f.tag = QString::fromUtf8(t);
    f.after = QString::fromLatin1(after);
    f.optional = optional;
    return f;
}

// A field written only when the line has a value for it.
constexpr bool Optional = true;

// "[ETW]=" followed by code and factor, separated by a comma.
const RecordLayout& waehrungLayout()
{
    // The value of this single tag is itself a record: waehrungWerte() joins code and factor
    // first, and waehrungLine() puts the result behind the tag.
    static const RecordLayout l = RecordLayout::tagged({tag("ETW", "[ETW]=")});
    return l;
}

const RecordLayout& waehrungWerte()
{
    LayoutField fibu, faktor;
    fibu.name = QStringLiteral("FIBU");
    faktor.name = QStringLiteral("FAKTOR");
    static const RecordLayout l = RecordLayout::delimited(QLatin1Char(','), {fibu, faktor});
    return l;
}

const RecordLayout& personLayout()
{
    // Built once on first use and then shared by all lines. LKz alone is optional, since
    // personLine() sets it only for the known taxation codes.
    static const RecordLayout l = RecordLayout::tagged(
        {tag("Pk", "[Pk]=", " "), tag("Nam", "<Nam>=", " "), tag("SuN", "<SuN>=", " "), tag("Str", "<Str>=", " "),
         tag("Ort", "<Ort>=", " "), tag("Uid", "<Uid>=", " "), tag("LKz", "<LKz>=", "", Optional)});
    return l;
}

const RecordLayout& belegLayout()
{
    // The optional tags are exactly those belegLine() inserts under a condition. Payments use this
    // layout too and fill only WKz of them.
    static const RecordLayout l = RecordLayout::tagged(
        {tag("Bu", "[Bu]="), tag("Art", "<Art>="), tag("BNr", "<BNr>="), tag("Dat", "<Dat>="), tag("Txt", "<Txt>="),
         tag("Btr", "<Btr>="), tag("BDa", "<BDa>="), tag("BIL", "<BIL>=", "", Optional),
         tag("NTg", "<NTg>=", "", Optional), tag("S1T", "<S1T>=", "", Optional),
         tag("S2T", "<S2T>=", "", Optional), tag("S1%", "<S1%>=", "", Optional),
         tag("S2%", "<S2%>=", "", Optional), tag("WKz", "<WKz>=", "", Optional)});
    return l;
}

const RecordLayout& gegenkontoLayout()
{
    // Txt and StB are optional because zahlungGegenkontoLine() supplies neither, and
    // zahlungSteuerLine() supplies no text.
    static const RecordLayout l = RecordLayout::tagged({tag("GKt", "<GKt>="), tag("Txt", "<Txt>=", "", Optional),
                                                        tag("Btr", "<Btr>="), tag("StB", "<StB>=", "", Optional)});
    return l;
}

QString konto(const std::optional<qint64>& k)
{
    return k ? QString::number(*k) : QString();
}

// Returns whatever f returns, so the same helper wraps both the lambdas that build a text and
// those that only write.
template <class F>
auto tagged(const char* t, F&& f) -> decltype(f())
{
    return kh::withTag(QString::fromLatin1(t), std::forward<F>(f));
}

[[noreturn]] void fail(const QString& what)
{
    throw kh::TaggedError(what);
}
[[noreturn]] void fail(const char* what)
{
    fail(QString::fromUtf8(what));
}

bool positive(const std::optional<qint64>& v)
{
    return v && *v > 0;
}

} // namespace

// Amount with a point and two decimals, no thousands separator.
QString GDIBetrag(kh::Currency value)
{
    const kh::Currency r = value.rounded(2);
    // raw() counts ten-thousandths, so after rounding to two decimals the division by 100 is
    // exact: 12.34 has raw 123400 and gives 1234 cents.
    const qint64 cents = r.raw() / 100;
    // The sign is written separately, because the integer part alone would lose it: -5 cents has a
    // / 100 == 0 and must become "-0.05".
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Writes a factor with about ten significant digits and without trailing zeros, always in plain
// notation, never with an exponent.
QString GDIFaktor(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    if (value == 0)
        return QStringLiteral("0");
    // Digits before the point; zero or negative for small values, which then get more decimals.
    // 1.95583 has 1, so 9 decimals give "1.955830000", trimmed to "1.95583"; 0.00123 has -2, so 12
    // decimals are used.
    const int intDigits = int(std::floor(std::log10(std::fabs(value)))) + 1;
    const int decimals = std::max(0, 10 - intDigits);
    QString s = QString::number(value, 'f', std::min(decimals, 15));
    // Zeros are trimmed only behind a point. A value of ten or more integer digits is printed
    // without one, and its final zeros count.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative value rounds to "-0.000..." and is trimmed to "-0", which must not reach the
    // file.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Date as ddmmyy, so 5 March 2024 becomes "050324"; a missing or invalid date gives an empty text.
// Callers that need a date check it themselves beforehand.
QString GDIDatum(const std::optional<QDate>& d)
{
    if (!d || !d->isValid())
        return {};
    return QStringLiteral("%1%2%3")
        .arg(d->day(), 2, 10, QLatin1Char('0'))
        .arg(d->month(), 2, 10, QLatin1Char('0'))
        .arg(d->year() % 100, 2, 10, QLatin1Char('0'));
}

// Keeps the last digits of a number that is too long; digits of 0 or less means no limit.
QString GDIBelegNr(qint64 nr, int digits)
{
    QString s = QString::number(nr);
    if (digits > 0 && s.size() > digits)
        s = QString::number(s.right(digits).toLongLong());
    return s;
}

QString headerLine(bool euro, int index)
{
    switch (index) {
    case 0: return QStringLiteral("[GDI-Fibu]");
    case 1: return QStringLiteral("[ANSI]");
    // Any index other than 0 and 1 yields the currency line; GDISchreibeKopf() asks for 0 to 2.
    default: return euro ? QStringLiteral("[WAEHRUNG]=2") : QStringLiteral("[WAEHRUNG]=1");
    }
}

QString waehrungLine(const GdiWaehrung& w)
{
    const QString werte =
        waehrungWerte().write({{QStringLiteral("FIBU"), w.fibu}, {QStringLiteral("FAKTOR"), GDIFaktor(w.faktor)}});
    return waehrungLayout().write({{QStringLiteral("ETW"), werte}});
}

QString personLine(const GdiPerson& p)
{
    LayoutRecord r{{QStringLiteral("Pk"), p.nummer},
                   {QStringLiteral("Nam"), p.name},
                   {QStringLiteral("SuN"), p.suchname},
                   {QStringLiteral("Str"), p.strasse},
                   {QStringLiteral("Ort"), p.plz + QLatin1Char(' ') + p.ort},
                   {QStringLiteral("Uid"), p.ustId}};
    // Codes 1, 5 and 2 to 4 map to I, D and E; with any other code, or none, the tag is left out.
    if (p.besteuerung) {
        switch (*p.besteuerung) {
        case 1: r.insert(QStringLiteral("LKz"), QStringLiteral("I")); break;
        case 5: r.insert(QStringLiteral("LKz"), QStringLiteral("D")); break;
        case 2: case 3: case 4: r.insert(QStringLiteral("LKz"), QStringLiteral("E")); break;
        default: break;
        }
    }
    return personLayout().write(r);
}

// The document's own line. Date and gross amount are required and their absence throws, so no
// half-filled booking line is produced.
QString belegLine(const GdiRow& row)
{
    if (!row.DATUM || !row.DATUM->isValid())
        fail("Belegdatum fehlt");
    if (!row.BRUTTO)
        fail("Bruttobetrag fehlt");
    // The sign depends on the pair of K and A. contraLines() negates for the two opposite pairs,
    // so a document and its contra lines carry opposite signs: V with R and 119.00 gross gives
    // 119.00 here and, at 19 %, -100.00 with tax -19.00 there. Change both conditions together.
    const bool negate = (row.K == QLatin1String("V") && row.A == QLatin1String("G"))
                        || (row.K == QLatin1String("E") && row.A == QLatin1String("R"));
    LayoutRecord r{{QStringLiteral("Bu"), QString::number(row.ADRESS)},
                   {QStringLiteral("Art"), row.A},
                   {QStringLiteral("BNr"), GDIBelegNr(row.NR)},
                   {QStringLiteral("Dat"), GDIDatum(row.DATUM)},
                   {QStringLiteral("Txt"), row.NAME.isNull() ? QStringLiteral("<ohne Buchungstext>") : row.NAME},
                   {QStringLiteral("Btr"), GDIBetrag(negate ? -*row.BRUTTO : *row.BRUTTO)},
                   {QStringLiteral("BDa"), GDIDatum(row.DATUM)}};
    if (row.K == QLatin1String("E") && !row.TEXT.trimmed().isEmpty())
        r.insert(QStringLiteral("BIL"), row.TEXT.trimmed());
    if (positive(row.NTG))
        r.insert(QStringLiteral("NTg"), QString::number(*row.NTG));
    if (positive(row.ST1))
        r.insert(QStringLiteral("S1T"), QString::number(*row.ST1));
    if (positive(row.ST2))
        r.insert(QStringLiteral("S2T"), QString::number(*row.ST2));
    if (row.SP1 && *row.SP1 > 0)
        r.insert(QStringLiteral("S1%"), GDIBetrag(kh::Currency::fromDouble(*row.SP1)));
    if (row.SP2 && *row.SP2 > 0)
        r.insert(QStringLiteral("S2%"), GDIBetrag(kh::Currency::fromDouble(*row.SP2)));
    // The currency is named only when WA is not 1 and a FIBU code exists; otherwise the tag is
    // missing altogether.
    if (row.WA != 1 && !row.FIBU.isNull())
        r.insert(QStringLiteral("WKz"), row.FIBU);
    return belegLayout().write(r);
}

// Mind the parameter order: the tax comes before the amount, though the line has them the other
// way round.
QString gegenkontoLine(const QString& konto, const QString& text, kh::Currency steuer, kh::Currency betrag)
{
    return gegenkontoLayout().write({{QStringLiteral("GKt"), konto},
                                     {QStringLiteral("Txt"), text},
                                     {QStringLiteral("Btr"), GDIBetrag(betrag)},
                                     {QStringLiteral("StB"), GDIBetrag(steuer)}});
}

// A payment as a booking line of kind "Z". Amount and payment date are required.
QString zahlungLine(const GdiRow& row)
{
    if (!row.BRUTTO)
        fail("Zahlbetrag fehlt");
    if (!row.ZDATUM || !row.ZDATUM->isValid())
        fail("Zahlungsdatum fehlt");
    // A is "K" here for the side whose payment is booked negative; both contra-line functions
    // below use the reverse sign, so the pair has to stay in step.
    const bool kunde = row.A == QLatin1String("K");
    LayoutRecord r{{QStringLiteral("Bu"), QString::number(row.ADRESS)},
                   {QStringLiteral("Art"), QStringLiteral("Z")},
                   {QStringLiteral("BNr"), GDIBelegNr(row.NR)},
                   {QStringLiteral("Dat"), GDIDatum(row.DATUM ? row.DATUM : std::optional<QDate>(QDate::currentDate()))},
                   {QStringLiteral("Txt"), row.TEXT},
                   {QStringLiteral("Btr"), GDIBetrag(kunde ? -*row.BRUTTO : *row.BRUTTO)},
                   {QStringLiteral("BDa"), GDIDatum(row.ZDATUM)}};
    // Payments name their currency by the accounting program's number, as documents do.
    if (row.WA != 1 && !row.FIBU.isNull())
        r.insert(QStringLiteral("WKz"), row.FIBU);
    return belegLayout().write(r);
}

namespace {

QString zahlungKonto(const GdiRow& row)
{
    // HKONTO takes precedence when it is set, otherwise KONTO is used; with neither the account
    // text is empty.
    return (row.HKONTO && row.HKONTO != row.KONTO) ? konto(row.HKONTO) : konto(row.KONTO);
}

} // namespace

QString zahlungGegenkontoLine(const GdiRow& row)
{
    const bool kunde = row.A == QLatin1String("K");
    return gegenkontoLayout().write(
        {{QStringLiteral("GKt"), zahlungKonto(row)}, {QStringLiteral("Btr"), GDIBetrag(kunde ? row.NETTO : -row.NETTO)}});
}

QString zahlungSteuerLine(const GdiRow& row)
{
    const bool kunde = row.A == QLatin1String("K");
    return gegenkontoLayout().write({{QStringLiteral("GKt"), zahlungKonto(row)},
                                     {QStringLiteral("Btr"), GDIBetrag(kunde ? row.BWERT : -row.BWERT)},
                                     {QStringLiteral("StB"), GDIBetrag(kunde ? row.STEUER : -row.STEUER)}});
}

// Tells where a new document begins in a sequence of rows. Only neighbours are compared, so the
// rows of one document must lie together.
bool newDocument(const GdiRow& a, const GdiRow& b)
{
    return a.K != b.K || a.A != b.A || a.NR != b.NR;
}

// Turns the rows of one document into one contra line per run of equal KONTO. Rows must be ordered
// by account, or an account appears in several lines. The document totals BRUTTO and STBETRAG are
// read from the first row only; no rows give no lines.
std::vector<GdiContra> contraLines(const GdiRow* rows, size_t count, bool grossEqualsNet)
{
    std::vector<GdiContra> out;
    if (count == 0)
        return out;
    const GdiRow& first = rows[0];
    const kh::Currency brutto = first.BRUTTO.value_or(kh::Currency());
    const kh::Currency stTotal = grossEqualsNet ? kh::Currency() : first.STBETRAG;
    const bool negate = (first.K == QLatin1String("V") && first.A == QLatin1String("R"))
                        || (first.K == QLatin1String("E") && first.A == QLatin1String("G"));
    kh::Currency taxSum, amountSum;
    size_t i = 0;
    while (i < count) {
        size_t j = i;
        kh::Currency amount, tax;
        // The first pass always matches, since row i is compared with itself, so j moves past i
        // and the outer loop ends.
        while (j < count && rows[j].KONTO == rows[i].KONTO) {
            if (grossEqualsNet)
                amount += rows[j].BWERT + rows[j].STEUER;
            else
                amount += rows[j].BWERT;
            // The tax is set anew from the running amount, not added up, so an account is rounded
            // once: two rows of 10.03 at 19 % give 3.81 from 20.06, whereas rounding each row
            // would give 1.91 twice, 3.82. The rate of the account's last row is the one that
            // remains.
            tax = amount.percent(rows[j].SATZ, kh::Rounding::HalfAway, 2);
            ++j;
        }
        taxSum += tax;
        amountSum += amount;
        // The last account takes up the rounding difference, so that the sums equal the document
        // totals: with STBETRAG 3.82 and a computed 3.81, its tax grows by 0.01. With
        // grossEqualsNet the gross amount is balanced instead of the tax.
        if (j == count) {
            if (grossEqualsNet)
                amount += brutto - amountSum;
            else
                tax += stTotal - taxSum;
        }
        // The sign is turned only after balancing, because the sums and the document totals are
        // compared in the rows' own sign.
        if (negate) {
            amount = -amount;
            tax = -tax;
        }
        // An account whose amounts cancel out gets no line.
        if (!amount.isZero())
            out.push_back({konto(rows[i].KONTO), rows[i].NAME, amount, tax});
        i = j;
    }
    return out;
}

namespace {

// Counts the matching lines as raw bytes, without decoding. A file that is missing or cannot be
// opened counts as 0, the same as one without matches.
int countLines(const QString& path, const std::function<bool(const QByteArray&)>& match)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    while (!f.atEnd()) {
        const QByteArray l = f.readLine();
        if (match(l))
            ++n;
    }
    return n;
}

} // namespace

int GDIZaehleMarkierte(const QString& path)
{
    // Looks only at the second and third byte, so "[XX]=1001" counts and "[Bu]=1001" does not; the
    // size test keeps shorter lines from being indexed.
    return countLines(path, [](const QByteArray& l) { return l.size() >= 3 && l[1] == 'X' && l[2] == 'X'; });
}

int countOpenBookings(const QString& path)
{
    // Compares the bytes exactly, including case, unlike the reader, which ignores case in tag
    // names.
    return countLines(path, [](const QByteArray& l) { return l.startsWith("[Bu]"); });
}

GdiFile::GdiFile() = default;

GdiFile::~GdiFile()
{
    // commit() clears m_file, so one still held here was not committed; cancelling leaves the
    // existing target file as it was.
    if (m_file)
        m_file->cancelWriting();
}

bool GdiFile::isOpen() const
{
    return m_file && m_file->isOpen();
}

// Prepares a new file; false means only that the user declined to overwrite, every other obstacle
// throws. Without an ask callback the existing bookings are not asked about.
bool GdiFile::GDIDateiOeffnen(const QString& path, const Question& ask)
{
    const QFileInfo info(path);
    if (!info.dir().exists())
        fail(QStringLiteral("Verzeichnis %1 nicht vorhanden").arg(QDir::toNativeSeparators(info.absolutePath())));
    // Bookings the accounting program has not taken over yet would be lost.
    if (info.exists() && countOpenBookings(path) > 0 && ask
        && !ask(QStringLiteral("Es sind noch nicht übernommene Sätze \nvorhanden - Schnittstelle überschreiben ?")))
        return false;
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // With 0 a lock is never taken as stale because of its age, so a long write keeps its claim.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(2000))
        fail("Die Schnittstellendatei wird gerade von einem anderen Programm bearbeitet");
    // QSaveFile writes to a temporary file, and the target keeps its old content until commit().
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        fail(file->errorString());
    // The members are set only after lock and file have both succeeded; a throw above releases the
    // local objects and leaves this instance unchanged.
    m_lock = std::move(lock);
    m_file = std::move(file);
    m_buffer.clear();
    m_written = 0;
    return true;
}

// Collects the encoded line in memory and writes once 65536 bytes are reached, so a write error
// may surface only at a later line or in commit().
void GdiFile::line(const QString& text)
{
    if (!m_file)
        fail("Schnittstellendatei nicht geöffnet");
    m_buffer += gdiFile().encodeLine(text);
    if (m_buffer.size() >= 1 << 16)
        flush();
}

// Expects an open file; line() and commit() check that first. m_written grows only after a
// complete write, and a short write counts as a failure.
void GdiFile::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file->write(m_buffer) != m_buffer.size())
        fail(m_file->errorString());
    m_written += m_buffer.size();
    m_buffer.clear();
}

void GdiFile::GDISchreibeKopf(bool euro)
{
    tagged("GDI-(14) ", [&] {
        for (int i = 0; i < 3; ++i)
            line(headerLine(euro, i));
        // An empty line closes the header, making four lines in all.
        line(QString());
    });
}

void GdiFile::GDISchreibeWaehrungen(const std::vector<GdiWaehrung>& rows)
{
    tagged("GDI-(16) ", [&] {
        for (const GdiWaehrung& w : rows)
            line(waehrungLine(w));
    });
}

void GdiFile::GDISchreibeKunden(const std::vector<GdiPerson>& rows)
{
    tagged("GDI-(28) ", [&] {
        for (const GdiPerson& p : rows)
            line(personLine(p));
    });
}

void GdiFile::GDISchreibeLieferanten(const std::vector<GdiPerson>& rows)
{
    tagged("GDI-(30) ", [&] {
        for (const GdiPerson& p : rows)
            line(personLine(p));
    });
}

void GdiFile::GDISchreibeBeleg(const GdiRow& first)
{
    // Building and writing have tags of their own, so a missing date or amount is reported under
    // 18 and a failed write under 20.
    const QString text = tagged("GDI-(18) ", [&] { return belegLine(first); });
    tagged("GDI-(20) ", [&] { line(text); });
}

void GdiFile::GDISchreibeGegenkonto(const QString& konto, const QString& text, kh::Currency steuer, kh::Currency betrag)
{
    tagged("GDI-(24) ", [&] { line(gegenkontoLine(konto, text, steuer, betrag)); });
}

void GdiFile::GDISchreibeZahlung(const GdiRow& row)
{
    tagged("GDI-(22) ", [&] { line(zahlungLine(row)); });
}

void GdiFile::GDISchreibeZahlungGegenkonto(const GdiRow& row)
{
    tagged("GDI-(26) ", [&] { line(zahlungGegenkontoLine(row)); });
}

void GdiFile::GDISchreibeZahlungSteuer(const GdiRow& row)
{
    tagged("GDI-(26) ", [&] { line(zahlungSteuerLine(row)); });
}

// Finishes the file. Afterwards the instance is closed, whether or not this succeeded in replacing
// the target, and needs GDIDateiOeffnen() before the next line. If the flush throws, file and lock
// stay held until the destructor cancels the writing.
void GdiFile::commit()
{
    if (!m_file)
        fail("Schnittstellendatei nicht geöffnet");
    flush();
    const bool ok = m_file->commit();
    // The error text is copied before the reset destroys the file object. The lock goes last, so
    // others waiting for it find the replacement already done.
    const QString error = m_file->errorString();
    m_file.reset();
    m_lock.reset();
    if (!ok)
        fail(error);
}

namespace {

// One "<name>=value" piece of a line, as views into it.
struct PieceView
{
    // Both point into the parsed line and are valid only as long as its text; whoever keeps a
    // value must copy it.
    QStringView name, value;
};

// Length of the tag that starts at i ("<name>=" or "[name]="), 0 when none.
qsizetype tagLength(const char16_t* u, qsizetype n, qsizetype i)
{
    // The caller guarantees that u[i] is "<" or "[".
    const char16_t close = u[i] == u'<' ? u'>' : u']';
    auto nameChar = [](char16_t c) {
        if (c < 0x80)
            return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'%'
                   || c == u'_' || c == u'-';
        return QChar(c).isLetterOrNumber();
    };
    qsizetype j = i + 1;
    while (j < n && nameChar(u[j]))
        ++j;
    // An empty name, a wrong closing bracket or a missing "=" makes it ordinary text. The length
    // test comes before u[j] and u[j + 1] are read, so neither runs past the end.
    if (j == i + 1 || j + 1 >= n || u[j] != close || u[j + 1] != u'=')
        return 0;
    // Counts both brackets and the "=": "<S1%>=" gives 6.
    return j + 2 - i;
}

// The pieces of a tagged line, each value running to the next tag; text
// before the first tag is passed over (as splitTaggedLine does, without its
// copies: the interface file has hundreds of thousands of lines).
template <typename Sink>
void forEachPiece(QStringView line, Sink&& sink)
{
    const char16_t* u = line.utf16();
    const qsizetype n = line.size();
    auto nextTag = [&](qsizetype k, qsizetype& len) {
        for (; k < n; ++k) {
            const char16_t c = u[k];
            if ((c == u'<' || c == u'[') && (len = tagLength(u, n, k)) > 0)
                return k;
        }
        len = 0;
        return n;
    };
    qsizetype len = 0;
    qsizetype i = nextTag(0, len);
    while (i < n) {
        // The 3 are the two brackets and "=". In "[Bu]=1001<Art>=R" the first tag has length 5, so
        // the name is the 2 characters "Bu" and the value runs from 5 to the next tag at 9,
        // "1001". Values are not trimmed: blanks before the next tag belong to them.
        const QStringView name = line.mid(i + 1, len - 3);
        const qsizetype from = i + len;
        qsizetype nextLen = 0;
        const qsizetype next = nextTag(from, nextLen);
        sink(PieceView{name, line.mid(from, next - from)});
        i = next;
        len = nextLen;
    }
}

// Names without regard to case, by Qt's folding.
bool sameName(QStringView a, const char* b)
{
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// A tag name of two or three ASCII characters, lowered, as one number; 0 for
// other ASCII names, -1 for a name with other characters (compared by sameName).
constexpr qint32 asciiKey(const char* b)
{
    qint32 k = 0;
    // Eight bits per character: "Pk" becomes 0x706B and "S1%" 0x733125. Two- and three-character
    // names cannot collide, and three fit the 32 bits; a longer name in a table would not work
    // with nameKey().
    for (; *b; ++b)
        k = (k << 8) | ((*b >= 'A' && *b <= 'Z') ? *b + 32 : *b);
    return k;
}

qint32 nameKey(QStringView n)
{
    // Every name looked for has two or three characters; case folding keeps the length.
    const qsizetype size = n.size();
    if (size < 2 || size > 3)
        return 0;
    const char16_t* u = n.utf16();
    qint32 k = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = u[i];
        if (c >= 0x80)
            return -1;
        k = (k << 8) | ((c >= u'A' && c <= u'Z') ? c + 32 : c);
    }
    return k;
}

// Ties a tag name and its precomputed key to the record member that takes the value, so a new tag
// needs just a table entry.
template <typename Record>
struct NamedField
{
    const char* name;
    qint32 key;
    QString Record::*field;
};

#define KH_FIELD(R, n, m) NamedField<R>{n, asciiKey(n), &R::m}

// Case is ignored in the lookup, which is why "UId" here also finds the "<Uid>" that
// personLayout() writes.
const NamedField<PKRecord> pkFields[] = {
    KH_FIELD(PKRecord, "Pk", Pk),   KH_FIELD(PKRecord, "SuN", SuN), KH_FIELD(PKRecord, "Nam", Nam),
    KH_FIELD(PKRecord, "Str", Str), KH_FIELD(PKRecord, "UId", UId), KH_FIELD(PKRecord, "LKz", LKz),
    KH_FIELD(PKRecord, "StN", StN), KH_FIELD(PKRecord, "Lnd", Lnd),
    KH_FIELD(PKRecord, "Ort", Ort),   // split into PLZ and Ort below
};
const NamedField<BURecord> buFields[] = {
    KH_FIELD(BURecord, "Bu", Bu),       KH_FIELD(BURecord, "Art", Art),     KH_FIELD(BURecord, "BNr", BNr),
    KH_FIELD(BURecord, "Dat", Dat),     KH_FIELD(BURecord, "Txt", Txt),     KH_FIELD(BURecord, "Btr", Btr),
    KH_FIELD(BURecord, "BDa", BDa),     KH_FIELD(BURecord, "RBt", RBt),     KH_FIELD(BURecord, "WBt", WBt),
    KH_FIELD(BURecord, "ZaV", ZaV),     KH_FIELD(BURecord, "WKz", WKz),     KH_FIELD(BURecord, "WFa", WFa),
    KH_FIELD(BURecord, "NTg", NTg),     KH_FIELD(BURecord, "S1T", S1T),     KH_FIELD(BURecord, "S1%", S1Proz),
    KH_FIELD(BURecord, "S2T", S2T),     KH_FIELD(BURecord, "S2%", S2Proz),  KH_FIELD(BURecord, "BIL", BIL),
};
// A table of its own, because the same tags mean other fields in a contra line: Txt, Btr and StB
// go to GTxt, GBtr and GStB, leaving the booking's own text and amount intact. Art, however,
// overwrites the booking's Art.
const NamedField<BURecord> gktFields[] = {
    KH_FIELD(BURecord, "Art", Art), KH_FIELD(BURecord, "GKt", GKt), KH_FIELD(BURecord, "StB", GStB),
    KH_FIELD(BURecord, "Txt", GTxt), KH_FIELD(BURecord, "Btr", GBtr),
};

#undef KH_FIELD

// The first field of the table with that name, null for none.
template <typename Record, size_t N>
const NamedField<Record>* findField(const NamedField<Record> (&table)[N], QStringView name)
{
    // A key of 0 cannot match any entry and ends the search at once; a positive key is compared as
    // a number, and only -1 needs the slower text comparison.
    const qint32 k = nameKey(name);
    if (k == 0)
        return nullptr;
    for (const NamedField<Record>& f : table)
        if (k > 0 ? f.key == k : sameName(name, f.name))
            return &f;
    return nullptr;
}

// A value as text; the one-character values (kinds, flags) come from a table
// of shared texts instead of a copy each.
QString valueText(QStringView v)
{
    if (v.size() == 1 && v.front().unicode() < 0x80) {
        // Filled once on first use; copying one of these strings merely shares its data, so the
        // table is never changed by its users.
        static const std::array<QString, 128> single = [] {
            std::array<QString, 128> a;
            for (int i = 0; i < 128; ++i)
                a[size_t(i)] = QString(QChar(char16_t(i)));
            return a;
        }();
        return single[v.front().unicode()];
    }
    return v.toString();
}

} // namespace

// Reads one line into the record of its kind. pk is emptied for each line, but of bu only the
// contra tax and amount are reset to "0"; its other fields keep their values until a tag
// overwrites them. That is how a "[GKt]" line is seen together with the booking read before it, so
// pass the same bu for both.
void GDIZeileLesen(const QString& lineText, PKRecord& pk, BURecord& bu)
{
    pk = PKRecord();
    bu.GStB = QStringLiteral("0");
    bu.GBtr = QStringLiteral("0");
    // The kind is the first piece's name.
    enum { None, Pk, Bu, GKt } kind = None;
    bool first = true;
    forEachPiece(lineText, [&](const PieceView& p) {
        if (first) {
            first = false;
            const qint32 k = nameKey(p.name);
            // A key of 0 matches nothing, so lines such as "[WAEHRUNG]=2" get the kind None and
            // all their pieces are ignored.
            auto is = [&](const char* b) { return k > 0 ? k == asciiKey(b) : k < 0 && sameName(p.name, b); };
            kind = is("Pk") ? Pk : is("Bu") ? Bu : is("GKt") ? GKt : None;
        }
        // The first piece goes on into the switch as well: its value is the account number, stored
        // through the table like any other field.
        const QStringView v = p.value;
        switch (kind) {
        case None:
            break;
        case Pk:
            if (const auto* f = findField(pkFields, p.name)) {
                if (f->field == &PKRecord::Ort) {
                    // Split at the first blank, which stays at the front of Ort: "12345 Neustadt"
                    // gives "12345" and " Neustadt". Without a blank the whole value becomes PLZ
                    // and Ort is emptied.
                    const qsizetype blank = v.indexOf(QLatin1Char(' '));
                    pk.PLZ = blank < 0 ? v.toString() : v.left(blank).toString();
                    pk.Ort = blank < 0 ? QString() : v.mid(blank).toString();
                } else {
                    pk.*(f->field) = v.toString();
                }
            }
            break;
        case Bu:
            if (const auto* f = findField(buFields, p.name)) {
                // The value date is mostly the document date: then both share one text.
                if (f->field == &BURecord::BDa && !bu.Dat.isNull() && bu.Dat == v)
                    bu.BDa = bu.Dat;
                else
                    bu.*(f->field) = valueText(v);
            }
            break;
        case GKt:
            if (const auto* f = findField(gktFields, p.name)) {
                QString& field = bu.*(f->field);
                // The contra line repeats the booking's text: the same text is kept
                // shared (each of the many lines would hold a copy of its own).
                if (f->field == &BURecord::GTxt && !bu.Txt.isNull() && bu.Txt == v)
                    field = bu.Txt;
                else
                    field = valueText(v);
            }
            break;
        }
    });
}

} // namespace kh::gdi
