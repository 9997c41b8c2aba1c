// How fast the accounting hand-over writes and prepares.
//   khbench_handover sqlite [bookings] [documents] [romania]
//   khbench_handover pg "<libpq connection string>" [bookings] [documents] [romania]
// Two figures:
//   file:         [bookings] documents of two accounts each, rows in memory,
//                 written as GDIFIBU2.STD through the line tables and the
//                 contra-account rules, against a plain loop that formats
//                 the same bytes into one buffered stream; both files are
//                 compared byte for byte; median of five runs and the ratio;
//   datev:        that file exported to DATEV's KNE files (EV01, ED00001,
//                 ED00002) through the export run and KneRecordWriter,
//                 against a plain loop that reads the same file and writes
//                 the same bytes (std::string, one buffered stream per
//                 file); outputs compared; median of five runs and the ratio;
//   engine:       [documents] sales invoices of two lines in the tenant
//                 tables: the preparation (FIBU_VKDATEN into GDITAB) and
//                 the transfer from GDITAB to the file, seconds and rows/s;
//   romania:      [romania] invoice lines (two per invoice, half of them
//                 under another tax number) exported as KHDATEN.DBF through
//                 the whole Romania run (selection, memory table, work
//                 table, dBASE file), seconds and lines/s.

#include "bench/BenchSupport.h"

#include "accounting/common/formats/DatevExport.h"
#include "accounting/common/formats/GdiFile.h"
#include "accounting/common/handover/FibuProcedures.h"
#include "accounting/common/handover/HandoverRun.h"
#include "accounting/common/handover/TDMFIBU.h"

#include "core/app/ProtocolProcedures.h"
#include "core/base/Codepage.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace kh;
using namespace kh::gdi;

namespace {

// Builds two rows per document, one on account 8300 at 7 percent and one on 8400 at 19. The rows
// of a document lie next to each other, which both writers rely on, as they find a document by
// scanning forward. Every value derives from d and k, so each call gives the same data.
std::vector<GdiRow> bookings(int documents)
{
    std::vector<GdiRow> rows;
    rows.reserve(size_t(documents) * 2);
    for (int d = 0; d < documents; ++d) {
        for (int k = 0; k < 2; ++k) {
            GdiRow r;
            r.K = QStringLiteral("V");
            r.A = QStringLiteral("R");
            r.NR = 100000 + d;
            r.KONTO = k == 0 ? 8300 : 8400;
            r.SATZ = k == 0 ? 7 : 19;
            // The day runs from 1 to 28, valid in any month: document 30 falls on 3 January.
            r.DATUM = QDate(2007, 1, 1 + d % 28);
            // Amounts are raw Currency units that vary with the document. Document 0 has 100000
            // and 103300 on its two rows, with a gross amount of 250000 and a tax amount of 20000.
            r.BWERT = Currency::fromRaw(100000 + (d % 997) * 100 + k * 3300);
            r.BRUTTO = Currency::fromRaw(250000 + (d % 997) * 200);
            r.STBETRAG = Currency::fromRaw(20000 + (d % 13) * 100);
            // Address and name both use d % 500, so an address has one name throughout. The
            // umlauts in the name make both writers convert text to ANSI.
            r.ADRESS = 10000 + d % 500;
            r.NAME = QStringLiteral("Müller & Söhne %1").arg(d % 500);
            r.NTG = 30;
            rows.push_back(r);
        }
    }
    return rows;
}

// Sends the rows through the real file class: head, then for each document its booking line and
// contra lines, then the commit once all are written. The callback answers true, so nothing waits
// for a user.
void writeFacility(const std::vector<GdiRow>& rows, const QString& path)
{
    GdiFile f;
    f.GDIDateiOeffnen(path, [](const QString&) { return true; });
    f.GDISchreibeKopf(true);
    size_t i = 0;
    // Rows i up to but not including j form one document. Each later row is compared with the
    // first row of the group, and contraLines gets the start pointer and the count j - i, so the
    // group must be contiguous.
    while (i < rows.size()) {
        size_t j = i + 1;
        while (j < rows.size() && !newDocument(rows[i], rows[j]))
            ++j;
        f.GDISchreibeBeleg(rows[i]);
        for (const GdiContra& c : contraLines(&rows[i], j - i, false))
            f.GDISchreibeGegenkonto(c.konto, c.text, c.steuer, c.betrag);
        i = j;
    }
    f.commit();
}

// The same bytes, formatted by hand into one buffered stream.
void writePlain(const std::vector<GdiRow>& rows, const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray buf;
    auto flush = [&] {
        f.write(buf);
        buf.clear();
    };
    // These bytes must equal what GDISchreibeKopf(true) writes, or the comparison in main reports
    // a difference.
    buf += "[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n";
    size_t i = 0;
    while (i < rows.size()) {
        const GdiRow& b = rows[i];
        // Comparing NR is enough here, because bookings gives each document its own number and the
        // same K and A everywhere.
        size_t j = i + 1;
        while (j < rows.size() && rows[j].NR == b.NR)
            ++j;
        // Date and name are converted once per document and reused on its contra lines.
        const QByteArray datum = GDIDatum(b.DATUM).toLatin1();
        const QByteArray name = toAnsi(b.NAME);
        // Art R and the 30 days are written as constants because bookings sets them on every row;
        // a change there has to be repeated here.
        buf += "[Bu]=" + QByteArray::number(b.ADRESS) + "<Art>=R<BNr>=" + QByteArray::number(b.NR) + "<Dat>=" + datum
               + "<Txt>=" + name + "<Btr>=" + GDIBetrag(*b.BRUTTO).toLatin1() + "<BDa>=" + datum + "<NTg>=30\r\n";
        Currency taxSum;
        for (size_t k = i; k < j; ++k) {
            // Tax is rounded per row, and the last row takes whatever is missing from the
            // document's tax amount. For document 0 the first row gives 7 percent of 100000 =
            // 7000, so the last one gets 20000 - 7000 = 13000, whatever its own rate yields.
            Currency tax = rows[k].BWERT.percent(rows[k].SATZ, Rounding::HalfAway, 2);
            taxSum += tax;
            if (k + 1 == j)
                tax += b.STBETRAG - taxSum;
            // Contra lines carry amount and tax with the sign turned, while the gross amount on
            // the booking line keeps its own.
            buf += "<GKt>=" + QByteArray::number(*rows[k].KONTO) + "<Txt>=" + name + "<Btr>="
                   + GDIBetrag(-rows[k].BWERT).toLatin1() + "<StB>=" + GDIBetrag(-tax).toLatin1() + "\r\n";
        }
        // The shift binds tighter than the comparison, so the limit is 65536 bytes. It is tested
        // after a whole document, and the buffer may therefore run slightly over.
        if (buf.size() > 1 << 16)
            flush();
        i = j;
    }
    // Writes the remainder that never reached the limit; without it the end of the file would be
    // lost.
    flush();
}

// Opened without text mode, so line ends stay as they are and count in the comparison.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}


// ---- DATEV: the KNE bytes by hand --------------------------------------------------

std::string tagValue(const std::string& line, const char* tag)
{
    const size_t at = line.find(tag);
    if (at == std::string::npos)
        return {};
    const size_t from = at + std::strlen(tag);
    const size_t to = line.find('<', from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Drops the point and reads the rest as a whole number, sign included: "-12.50" becomes -1250.
// This holds only for amounts with exactly two decimals, and an empty text makes std::stoll throw.
long long cents(const std::string& amount)
{
    std::string digits;
    for (char ch : amount)
        if (ch != '.')
            digits += ch;
    return std::stoll(digits);
}

// The last character is always kept, so "0101" becomes "101" and "0000" becomes "0", not an empty
// text.
std::string stripZeros(const std::string& s)
{
    size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0')
        ++i;
    return s.substr(i);
}

// Windows ANSI text into the DOS code page, other bytes checked, 30 characters.
std::string kneText(const std::string& ansi)
{
    std::string out;
    for (unsigned char ch : ansi) {
        switch (ch) {
        case 0xC4: out += char(0x8E); break;
        case 0xD6: out += char(0x99); break;
        case 0xDC: out += char(0x9A); break;
        case 0xE4: out += char(0x84); break;
        case 0xF6: out += char(0x94); break;
        case 0xFC: out += char(0x81); break;
        case 0xDF: out += char(0xE1); break;
        default:
            // The test works on the ANSI byte. Digits, capitals and small letters up to z pass, as
            // does '&', while '[' at 0x5B lies between the two ranges and turns into a point.
            out += (ch == 0x15 || (ch >= 0x20 && ch <= 0x5A) || (ch >= 0x5F && ch <= 0x7A)) ? char(ch) : '.';
        }
    }
    // The cut to 30 comes before the trimming, so blanks at the cut edge disappear and the result
    // may be shorter. Empty or all-blank text becomes a single point.
    out = out.substr(0, 30);
    const size_t b = out.find_first_not_of(' ');
    const size_t e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string(".") : out.substr(b, e - b + 1);
}

// Keeps a record from running into the last bytes of a 256-byte block. With 200 bytes used, a
// record of 49 is appended directly, but one of 50 reaches 250, so 56 zero bytes are added and it
// starts a new block. The position comes from the string's length, so f must hold the file from
// its first byte.
void blockRecord(std::string& f, const std::string& rec)
{
    const size_t used = f.size() % 256;
    if (used != 0 && used + rec.size() >= 250)
        f.append(256 - used, '\0');
    f += rec;
}

// Fills the last block with zero bytes: 300 bytes grow by 212 to 512. The outer remainder keeps a
// length that is already a multiple of 256 from gaining an empty block.
void finishBlocks(std::string& f) { f.append((256 - f.size() % 256) % 256, '\0'); }

// Pads on the left to width w, and a longer text keeps its first w characters: "18907" at width 6
// gives "018907".
std::string zeros(const std::string& s, size_t w) { return s.size() >= w ? s.substr(0, w) : std::string(w - s.size(), '0') + s; }

void writePlainKne(const QString& source, const QString& outDir)
{
    std::ifstream in(QFile::encodeName(source).toStdString(), std::ios::binary);
    std::string line, bu, bnr, dat, txt, von, bis;
    // One contra line, combined with the values of the booking line above it. Records are held in
    // memory because the head of ED00002 needs the earliest and latest date, known only once the
    // source has been read to its end.
    struct Rec { std::string gkt, bnr, date, bu, text; long long cents; };
    std::vector<Rec> recs;
    // Turns ddmmyy into yymmdd so that plain string comparison orders the dates: "280107" becomes
    // "070128".
    auto key = [](const std::string& d) { return d.substr(4, 2) + d.substr(2, 2) + d.substr(0, 2); };
    while (std::getline(in, line)) {
        // The stream is binary and getline removes only the line feed, so the carriage return has
        // to go here or it would end up in the last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // rfind with position 0 tests whether the line starts with the tag. A [Bu] line sets the
        // values that the <GKt> lines after it use; head and empty lines match neither test and
        // are passed over.
        if (line.rfind("[Bu]", 0) == 0) {
            bu = tagValue(line, "[Bu]=");
            bnr = tagValue(line, "<BNr>=");
            dat = tagValue(line, "<Dat>=");
            txt = tagValue(line, "<Txt>=");
            if (von.empty() || key(dat) < key(von))
                von = dat;
            if (bis.empty() || key(dat) > key(bis))
                bis = dat;
        } else if (line.rfind("<GKt>", 0) == 0) {
            // Net and tax stand negated on contra lines, so the sum is turned back: -10.00 and
            // -0.70 give 1070.
            const long long c = -(cents(tagValue(line, "<Btr>=")) + cents(tagValue(line, "<StB>=")));
            recs.push_back({tagValue(line, "<GKt>="), bnr, stripZeros(dat.substr(0, 4)), bu, kneText(txt), c});
        }
    }
    // The year comes from the latest date. For 2007 the batch is "000107", and its 0001 must agree
    // with laufendeNr in datevExport.
    const std::string year = bis.substr(4, 2), batch = "0001" + year, version = "1,4,4,SELF";
    // The literals are split on purpose: a hex escape takes all hex digits that follow, so "\x18"
    // and "1" in one literal would be read as a single number. AB, 1234567 and 00001 have to match
    // the settings in datevExport.
    std::string ed1 = std::string("\x1D\x18" "1" "1  " "13" "AB" "1234567" "00001") + "0189" + year
                      + std::string(36, ' ') + "y\xB6" + version + "\x1Cy" + "z";
    finishBlocks(ed1);
    std::string ed2 = std::string("\x1D\x18" "1" "1  " "11" "AB" "1234567" "00001") + batch + von + bis + "001"
                      + std::string(36, ' ') + "y\xB5" + version + "\x1Cy";
    long long total = 0;
    std::string r;
    for (const Rec& x : recs) {
        r.clear();
        // The sign is always written, plus included, so the number after it is made positive
        // first.
        r += x.cents < 0 ? '-' : '+';
        r += std::to_string(x.cents < 0 ? -x.cents : x.cents);
        r += 'a' + x.gkt + '\xBD' + x.bnr + '\x1C' + 'd' + x.date + 'e' + x.bu + '\x1E' + x.text + "\x1C\xB3" "EUR\x1Cy";
        blockRecord(ed2, r);
        total += x.cents;
    }
    // The closing record carries the sum of all amounts without a sign; the letter tells it
    // instead, w below zero and x otherwise. A total of 1070 gives "x1070yz".
    blockRecord(ed2, (total < 0 ? "w" + std::to_string(-total) : "x" + std::to_string(total)) + "yz");
    finishBlocks(ed2);
    // Builds one directory entry for a data file, with its size as a block count rounded up: 512
    // bytes give 2, written as "00002".
    auto entry = [&](const char* n, const char* app, const std::string& b, const std::string& from,
                     const std::string& to, size_t bytes) {
        return std::string("V") + n + app + "AB" + "1234567" + "00001" + zeros(b, 6) + from + to + "001    "
               + zeros(std::to_string((bytes + 255) / 256), 5) + "001 1" + version + std::string(4, ' ')
               + std::string(53, ' ');
    };
    std::string ev = "1     1234567" "1234567  " " " "00002" "00002" + std::string(95, ' ');
    // ED00001 has no period, so blanks of the same widths, 10 and 6, take the place of "0000" plus
    // the first date and of the last date. Both files must be complete by now, as their sizes go
    // into the entries.
    ev += entry("00001", "13", "189" + year, std::string(10, ' '), std::string(6, ' '), ed1.size());
    ev += entry("00002", "11", batch, "0000" + von, bis, ed2.size());
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"ED00001", &ed1},
                                      {"ED00002", &ed2}, {"EV01", &ev}}) {
        std::ofstream o(QFile::encodeName(outDir + "/" + name).toStdString(), std::ios::binary);
        o.write(bytes->data(), std::streamsize(bytes->size()));
    }
}

// Runs the real export with settings that mirror the constants in writePlainKne. A new DatevRun is
// set up on each call with number 0001, so repeated runs ask for the same batch, and the hook
// answers true to every question.
bool datevExport(const QString& source, const QString& outDir, const QString& programDir)
{
    datev::DatevRun run;
    run.sourcePath = source;
    run.programDir = programDir + "/";
    run.iniPath = programDir + "/KHDatev.ini";
    run.settings.beraterNr = QStringLiteral("1234567");
    run.settings.mandantNr = QStringLiteral("1");
    run.settings.dfv = QStringLiteral("AB");
    run.settings.laufendeNr = QStringLiteral("0001");
    run.settings.outPath = outDir;
    run.hooks.ask = [](const QString&) { return true; };
    return run.execute() == datev::DatevRunResult::Success;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_handover sqlite|pg [conninfo] [bookings] [documents]\n");
        return 2;
    }
    // Each call to next takes the following argument or its default, so the order of these three
    // lines is the order on the command line.
    const int nBookings = args.next(QStringLiteral("100000")).toInt();
    const int nDocuments = args.next(QStringLiteral("20000")).toInt();
    const int nRomania = args.next(QStringLiteral("100000")).toInt();

    QTemporaryDir dir;
    const std::vector<GdiRow> rows = bookings(nBookings);
    std::vector<double> tf, tp;
    // The rows are built before the timing starts. Each run overwrites both files, so the
    // comparison below sees those of the last run.
    for (int run = 0; run < 5; ++run) {
        tf.push_back(bench::seconds([&] { writeFacility(rows, dir.filePath("GDIFIBU2.STD")); }));
        tp.push_back(bench::seconds([&] { writePlain(rows, dir.filePath("plain.std")); }));
    }
    bool same = readAll(dir.filePath("GDIFIBU2.STD")) == readAll(dir.filePath("plain.std"));
    std::printf("file: %d bookings, facility %.3f s (%.3f..%.3f), plain loop %.3f s (%.3f..%.3f), ratio %.2f, files %s\n",
                nBookings, bench::median(tf), *std::min_element(tf.begin(), tf.end()),
                *std::max_element(tf.begin(), tf.end()), bench::median(tp), *std::min_element(tp.begin(), tp.end()),
                *std::max_element(tp.begin(), tp.end()), bench::median(tf) / bench::median(tp),
                same ? "equal" : "DIFFERENT");

    {
        // The source is the file just written by writeFacility, so this part depends on the one
        // above.
        const QString src = dir.filePath("GDIFIBU2.STD");
        // Opening a stream for writing doesn't create folders, so the output folders must exist
        // before the first run.
        QDir().mkpath(dir.filePath("kne"));
        QDir().mkpath(dir.filePath("plainkne"));
        datev::DatevIniAnlegen(dir.filePath("KHDatev.ini"));
        std::vector<double> td, tq;
        bool exported = true;
        for (int run = 0; run < 5; ++run) {
            // The export stands left of && so that it still runs after an earlier failure;
            // otherwise later samples would time nothing. One failed run keeps exported false.
            td.push_back(bench::seconds([&] { exported = datevExport(src, dir.filePath("kne"), dir.path()) && exported; }));
            tq.push_back(bench::seconds([&] { writePlainKne(src, dir.filePath("plainkne")); }));
        }
        bool equal = exported;
        for (const char* n : {"EV01", "ED00001", "ED00002"})
            equal = equal && readAll(dir.filePath(QStringLiteral("kne/") + n)) == readAll(dir.filePath(QStringLiteral("plainkne/") + n));
        // Carries a DATEV difference into the program's exit code.
        same = same && equal;
        std::printf("datev: %d bookings, export %.3f s (%.3f..%.3f), plain loop %.3f s (%.3f..%.3f), ratio %.2f, files %s\n",
                    nBookings, bench::median(td), *std::min_element(td.begin(), td.end()),
                    *std::max_element(td.begin(), td.end()), bench::median(tq), *std::min_element(tq.begin(), tq.end()),
                    *std::max_element(tq.begin(), tq.end()), bench::median(td) / bench::median(tq),
                    equal ? "equal" : "DIFFERENT");
    }

    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_handover"));
    db::Connection c;
    c.open(scratch.params());
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {"BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "PFANDART", "STEUER",
                                  "WAEHRUNG", "ZAHLUNGEN", "KHBASIS", "GDITAB", "PROTOKOLL"});
    // Both views list each address in GDITAB once, split by K and, for payments under Z, by A.
    // They come after the tables because they select from GDITAB.
    c.exec(QStringLiteral("CREATE VIEW FIBUBEKD AS SELECT DISTINCT G.ADRESS FROM GDITAB G WHERE G.K = 'V' OR "
                          "(G.K = 'Z' AND G.A = 'K')"));
    c.exec(QStringLiteral("CREATE VIEW FIBUBELF AS SELECT DISTINCT G.ADRESS FROM GDITAB G WHERE G.K = 'E' OR "
                          "(G.K = 'Z' AND G.A = 'L')"));
    fibu::registerFibuProcedures(db::ProcedureRegistry::global());
    registerProtocolProcedures(db::ProcedureRegistry::global());
    // Tax key 1 at 7 percent is the one that the invoice lines below name in BP_SS and BP_STSATZ.
    c.exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ, SS_KONTO1, SS_KONTO2, SS_KONTO3, SS_KONTO4, SS_SKONTO) "
                          "VALUES (1, 7, '8300', '8310', '8320', '8330', '8730')"));
    {
        db::Transaction tx(c);
        // Each invoice has lines of 10 and 20, which makes 30 net and, with 7 percent, 32.1 gross.
        // All dates lie in January 2007, inside the period chosen for the run.
        for (int d = 0; d < nDocuments; ++d) {
            c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, "
                                  "BE_NAME1, BE_NETTO, BE_BRUTTO) VALUES ('V', 'R', ?, ?, ?, ?, ?, ?)"),
                   {d + 1, 10000 + d % 500, QDate(2007, 1, 1 + d % 28), QStringLiteral("Kunde %1").arg(d % 500), 30.0,
                    32.1});
            for (int k = 0; k < 2; ++k)
                c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, "
                                      "BP_POSART, BP_SS, BP_STSATZ, BP_NETTO) VALUES ('V', 'R', ?, ?, 'A', 1, 7, ?)"),
                       {d + 1, k + 1, k == 0 ? 10.0 : 20.0});
        }
        tx.commit();
    }
    fibu::TDMFIBU dm(c);
    fibu::HandoverRun run(dm, {QStringLiteral("BENCH"), QStringLiteral("Bench"), QStringLiteral("Bench"), true});
    run.frage = [](const QString&) { return true; };
    fibu::HandoverSettings s;
    s.wa.aktiv = true;
    s.wa.vonDatum = QDate(2007, 1, 1);
    s.wa.bisDatum = QDate(2007, 12, 31);
    s.allePersonenkonten = false;
    s.verzeichnis = dir.path();
    // The preparation fills GDITAB and the transfer reads it, so the two calls can't change
    // places.
    const double prep = bench::seconds([&] { run.Aufbereiten(s); });
    const double transfer = bench::seconds([&] { run.Starten(s); });
    // One count of GDITAB, taken after both steps, serves as the row number for both rates.
    const int prepared = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM GDITAB")).toInt();
    std::printf("%s: %d documents, preparation %.3f s (%.0f rows/s), transfer from GDITAB %.3f s (%.0f rows/s)\n",
                scratch.engineName(), nDocuments, prep, prepared / prep, transfer, prepared / transfer);

    // Romania: invoices of 2008, two article lines each.
    {
        db::Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_SPEZ_ERTRKTO, HA_SPEZ_VERBKONTO) VALUES ('SPEZ', 8888, 3888)"));
        // Customers 10000 to 10499 cover every address the invoices below use, and their tax
        // treatment cycles through 1, 2 and 3.
        for (int k = 0; k < 500; ++k)
            c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_BESTEUERUNG) VALUES (?, ?)"), {10000 + k, 1 + k % 3});
        // Two lines per invoice, so 100000 lines need 50000 invoices. Numbers start at 500000,
        // clear of the 2007 invoices, which count from 1.
        for (int d = 0; d < nRomania / 2; ++d) {
            const int adresse = 10000 + d % 500;
            const QDate datum(2008, 1 + d % 12, 1 + d % 28);
            // Invoices with odd d carry a tax number 1000 above their address: d = 1 gives address
            // 10001 with RO11001, d = 2 gives 10002 with RO10002. This yields the half under
            // another tax number.
            c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, "
                                  "BE_FALLDAT, BE_NAME1, BE_WAEHRKZ, BE_WAEHRBEZ, BE_WAEHRFAKT, BE_STEUERNUMMER, BE_GDI) "
                                  "VALUES ('V', 'R', ?, ?, ?, ?, ?, 1, 'EUR', 1, ?, ?)"),
                   {500000 + d, adresse, datum, datum.addDays(30), QStringLiteral("Kunde %1").arg(d % 500),
                    QStringLiteral("RO%1").arg(adresse + (d % 2) * 1000), false});
            // The two lines differ in BP_ART, Z against a null text, and in amount and quantity,
            // while BP_URBELEG cycles from 0 to 2 by invoice.
            for (int k = 0; k < 2; ++k)
                c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, "
                                      "BP_POSART, BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_DATUM, BP_NETTO, "
                                      "BP_LWERT, BP_ART, BP_URBELEG, BP_MENGE, BP_STSATZ, BP_PREISART, BP_EKPREIS, "
                                      "BP_LPREIS, BP_EINZELPREIS) VALUES ('V', 'R', ?, ?, 'A', 'SPEZ', ?, ?, ?, ?, ?, ?, "
                                      "?, ?, 19, 1, 1.2345, 2.5, 3.125)"),
                       {500000 + d, k + 1, QStringLiteral("Äpfel %1").arg(k), adresse, datum, 10.0 + k, 10.0 + k,
                        k == 0 ? QStringLiteral("Z") : QString(), d % 3, 1 + k});
        }
        tx.commit();
    }
    // The export's account and unit tables are filled by hand on the shared dm before the run.
    // Each of the eight keys also serves as the first value of its own triple.
    for (const char* key : {"VR", "VRZ", "VRU", "VRZU", "ER", "ERZ", "ERU", "ERZU"})
        dm.RomVerkauf.insert(QString::fromLatin1(key), fibu::RomTriple{QString::fromLatin1(key), QStringLiteral("C-1"), QStringLiteral("T-1")});
    dm.RomMengeneinheit = {QStringLiteral("BUC"), QStringLiteral("KG"), QStringLiteral("LAD"), QStringLiteral("PAL")};
    // Fresh settings limited to 2008, so the 2007 invoices still in the tables stay out of this
    // run.
    fibu::HandoverSettings r;
    r.wa.aktiv = true;
    r.wa.vonDatum = QDate(2008, 1, 1);
    r.wa.bisDatum = QDate(2008, 12, 31);
    r.verzeichnis = dir.path();
    bool romania = false;
    const double rom = bench::seconds([&] { romania = run.ExportRumaenien(r); });
    std::printf("%s: romania %d lines to KHDATEN.DBF %.3f s (%.0f lines/s)%s\n", scratch.engineName(), nRomania, rom,
                nRomania / rom, romania ? "" : ", NOT WRITTEN");
    // Success needs equal files in both comparisons and a written KHDATEN.DBF; the times
    // themselves never affect the exit code.
    return same && romania ? 0 : 1;
}
