// How fast KHEDI writes its invoice lists and reads its documents.
//   khbench_edi sqlite [documents]
//   khbench_edi pg "<libpq connection string>" [documents]
// Two figures:
//   files:  [documents] documents of eight lines in memory through the SEE,
//           RWE and VMR writers to the renamed file, against a plain write of
//           the same bytes (64 KiB blocks into a
//           temporary file of the same folder, synced, renamed); median and
//           range of five runs and the ratio (at most 2), and the first
//           bytes of the file's SHA-256 (two builds' files compared; with
//           KH_BENCH_KEEP set the files stay for cmp);
//   read:   the same documents in the tenant tables, read with their lines
//           and customer article records through TDMEDI, against hand SQL
//           (one statement for the documents, one per document for the
//           lines); median and range of five runs and the ratio (at most 1.5).
// The machine load (1-minute load average) is printed with the figures.

#include "bench/BenchSupport.h"

#include "exchange/khedi/edi/EdiRun.h"
#include "exchange/khedi/edi/TDMEDI.h"

#include "core/base/Money.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <fcntl.h>

using namespace kh;
using namespace kh::khedi;

namespace {

// Measures the invoice list writers and the document reader against plain counterparts. documents
// builds the test data once; writeList sends it through the SEE, RWE or VMR writers of TDMEDI into
// the buffer SH_EDI, which is saved and compared with a plain write of the same bytes. After that,
// fill stores the same documents in the tables, and the read through TDMEDI is timed against
// direct SQL. All timings are kept in Figure objects, and a ratio over its limit, differing files
// or unequal line counts turn the exit code to 1.
struct Doc
{
    EdiBeleg kopf;
    std::vector<EdiPosition> lines;
};

// The data depend on nothing but the index, so the same count gives the same documents, and lists
// from two builds can be compared.
std::vector<Doc> documents(int n)
{
    std::vector<Doc> docs;
    docs.reserve(size_t(n));
    for (int d = 0; d < n; ++d) {
        Doc doc;
        EdiBeleg& b = doc.kopf;
        b.kennzeichen = QStringLiteral("V");
        // Every tenth document is of kind G, the others are R.
        b.belegart = d % 10 == 9 ? QStringLiteral("G") : QStringLiteral("R");
        b.nummer = 100000 + d;
        b.adressnr = 10000 + d % 50;
        // Days run from 1 to 28, so every date is valid.
        b.datum = QDate(2026, 12, 1 + d % 28);
        b.liefdat = b.datum;
        b.button = QStringLiteral("0000000000");
        b.nummerLieferant = QStringLiteral("LS-%1").arg(d);
        b.auftrag = QStringLiteral("A-%1").arg(d);
        b.waehrbez = QStringLiteral("EUR");
        b.iln = QStringLiteral("4388410000008");
        b.name1 = QStringLiteral("Frischmarkt Süd %1").arg(d % 50);
        b.strasse = QStringLiteral("Hauptstr. 5");
        b.plz = QStringLiteral("54321");
        b.ort = QStringLiteral("Kleinstadt");
        b.zb = 1;
        b.zbTage1 = 10;
        b.zbSk1 = 2;
        b.zbTage = 30;
        // Net sums per VAT rate, gathered line by line and used for the header below.
        Currency n7, n19;
        for (int l = 0; l < 8; ++l) {
            EdiPosition p;
            p.posnr = l + 1;
            p.posart = QStringLiteral("A");
            p.adressnr = b.adressnr;
            p.hauptartikel = QStringLiteral("ART%1").arg(l);
            p.bezeichnung = QStringLiteral("Äpfel Elstar Klasse %1").arg(l);
            p.eancode = QStringLiteral("96385074");
            p.kartAnzahl = 4;
            p.stKg = 10;
            p.menge = 40;
            // The goods value is four times the price: raw 250000 is 25.00 and raw 1000000 is
            // 100.00. Both formulas must change together, as do kartAnzahl and the factor between
            // 100 and 400.
            p.einzelpreis = Currency::fromRaw(250000 + l * 100);
            p.warenwert = Currency::fromRaw(1000000 + l * 400);
            p.rabatt = l < 2 ? 5 : 0;
            p.netto = p.rabatt != 0 ? p.warenwert.percent(95, Rounding::HalfAway, 2) : p.warenwert;
            p.stsatz = l % 3 == 0 ? 19 : 7;
            // Only the first line has a customer article, matching the ART0 records that fill
            // writes.
            p.aaFound = l == 0;
            p.aaArtikel = l == 0 ? QStringLiteral("KA-1") : QString();
            p.aaEan = l == 0 ? QStringLiteral("4000000000006") : QString();
            (p.stsatz == 7 ? n7 : n19) += p.netto;
            doc.lines.push_back(p);
        }
        // Slot 0 belongs to 7 % and slot 1 to 19 %. The net amounts and taxes below use the same
        // order, and so does the insert in fill.
        b.stsatz = {7, 19, 0, 0};
        b.nettoSlot = {n7, n19, {}, {}};
        b.steuer = {vatOf(n7, 7), vatOf(n19, 19), {}, {}};
        // With the lines above this is 495.76 at 7 % plus 295.36 at 19 %, together 791.12.
        b.netto = n7 + n19;
        b.warenwert = b.netto;
        b.brutto = b.netto + b.steuer[0] + b.steuer[1];
        docs.push_back(std::move(doc));
    }
    return docs;
}

// The writers of one converter over all documents into the buffer.
void writeList(TDMEDI& dm, const std::vector<Doc>& docs, const QString& typ)
{
    // The settings are written anew on each call, as the same TDMEDI serves all three converters
    // in turn.
    dm.params.typ = typ;
    dm.params.dateFormat = typ == QLatin1String("SEE") ? QStringLiteral("yyyyMMdd") : QStringLiteral("dd.MM.yyyy");
    dm.params.neueRL = 8;
    dm.params.lastRL = 7;
    dm.params.rlDatum = QDate(2026, 12, 31);
    dm.params.ilnRES = QStringLiteral("4012345000009");
    dm.params.kdNummer = QStringLiteral("K-77");
    // Buffer and VAT sums start empty. Without this, a second call would add its list to the one
    // before and the file comparison would fail.
    dm.SH_EDI.clear();
    dm.SummenMwSt(TDMEDI::Summen::Reset);
    // The converter told once, not by a text compare per line.
    enum { See, Rwe, Vmr } const kind = typ == QLatin1String("SEE") ? See : typ == QLatin1String("VMR") ? Vmr : Rwe;
    // Only VMR has an opening step before the first document.
    if (kind == Vmr)
        dm.VMRStart();
    for (const Doc& d : docs) {
        if (kind == See)
            dm.SEEKopf(d.kopf);
        else if (kind == Vmr)
            dm.VMRKopf(d.kopf);
        else
            dm.RWEKopf(d.kopf);
        // Starts again for each document and is raised before the line is written, so the first
        // line is written with the counter at 1.
        dm.lineCounter = 0;
        for (const EdiPosition& p : d.lines) {
            ++dm.lineCounter;
            if (kind == See)
                dm.SEEPosition(p, d.kopf);
            else if (kind == Vmr)
                dm.VMRPosition(p);
            else
                dm.RWEPosition(p, d.kopf);
        }
        if (kind == See)
            dm.SEEBelegende(d.kopf);
        else if (kind == Vmr)
            dm.VMRBelegende(d.kopf);
        else
            dm.RWEBelegende(d.kopf);
        // The document enters the VAT sums after its end record, and for RWE before its own total
        // is written.
        dm.SummenMwSt(TDMEDI::Summen::Add, &d.kopf);
        if (kind == Rwe)
            dm.RWEBelegsumme(d.kopf);
    }
    // The sums are closed after the last document and before the SEE list end.
    dm.SummenMwSt(TDMEDI::Summen::Close);
    if (kind == See)
        dm.SEEListenende();
}

void writePlain(const QByteArray& bytes, const QString& target)
{
    // The temporary file lies beside the target, because rename works only within one file system.
    const QString tmp = target + QStringLiteral(".tmp");
    const int fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("open failed");
    constexpr qsizetype Block = 64 * 1024;
    // Full blocks with a shorter last one: 150,000 bytes go out as 65,536, 65,536 and 18,928.
    // Empty input writes no block but still leaves an empty file.
    for (qsizetype at = 0; at < bytes.size(); at += Block) {
        const qsizetype n = std::min(Block, bytes.size() - at);
        // A short write counts as a failure and is not continued.
        if (::write(fd, bytes.constData() + at, size_t(n)) != n)
            throw std::runtime_error("write failed");
    }
    ::fsync(fd);
    ::close(fd);
    // On POSIX systems, rename replaces an existing target in one step, so each round can reuse
    // the same name.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        throw std::runtime_error("rename failed");
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first number in /proc/loadavg, or -1 where that file cannot be opened.
double load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : -1;
}

// Needs at least one measured value: lo and hi read through the iterator that the search returns,
// which points at nothing in an empty vector.
struct Figure
{
    std::vector<double> v;
    double med() const { return bench::median(v); }
    double lo() const { return *std::min_element(v.begin(), v.end()); }
    double hi() const { return *std::max_element(v.begin(), v.end()); }
};

// Stores the documents and the 50 customers that the read needs.
void fill(db::Connection& c, const std::vector<Doc>& docs)
{
    c.begin(true);
    for (int k = 0; k < 50; ++k)
        c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_EDIOK) VALUES (?, ?, TRUE)"),
               {10000 + k, QStringLiteral("Kunde %1").arg(k)});
    // One article record per customer, for ART0 only. In each document just the first of the eight
    // lines can find a match.
    for (int k = 0; k < 50; ++k)
        c.exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_ARTIKEL, AA_EAN) "
                              "VALUES ('K', 'A', ?, 'ART0', 'KA-1', '4000000000006')"),
               {10000 + k});
    for (const Doc& d : docs) {
        const EdiBeleg& b = d.kopf;
        // Every document goes to customer 10000, whatever its adressnr says, so the read filtered
        // on that customer returns all of them. The rates 7 and 19 are fixed here and must fit
        // nettoSlot 0 and 1.
        c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, "
                              "BE_LIEFDAT, BE_ILN, BE_NAME1, BE_NETTO, BE_BRUTTO, BE_NETTO1, BE_NETTO2, BE_STSATZ1, "
                              "BE_STSATZ2, BE_EDIOK) VALUES ('V', ?, ?, 10000, ?, ?, ?, ?, ?, ?, ?, ?, 7, 19, FALSE)"),
               {b.belegart, b.nummer, b.datum, b.liefdat, b.iln, b.name1, b.netto.toDouble(), b.brutto.toDouble(),
                b.nettoSlot[0].toDouble(), b.nettoSlot[1].toDouble()});
        for (const EdiPosition& p : d.lines)
            c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                  "BP_ADRESSNR, BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_EANCODE, BP_PREISART, BP_MENGE, "
                                  "BP_EINZELPREIS, BP_WARENWERT, BP_NETTO, BP_STSATZ) "
                                  "VALUES ('V', ?, ?, ?, 'A', 10000, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
                   {b.belegart, b.nummer, p.posnr, p.hauptartikel, p.bezeichnung, p.eancode, p.menge,
                    p.einzelpreis.toDouble(), p.warenwert.toDouble(), p.netto.toDouble(), p.stsatz});
    }
    c.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_edi sqlite|pg [conninfo] [documents]\n");
        return 2;
    }
    const int n = args.next(QStringLiteral("5000")).toInt();
    // Built before any timing, so the cost of making the data is in neither figure.
    const std::vector<Doc> docs = documents(n);
    int rc = 0;

    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_edi"));
    db::Connection c;
    c.open(scratch.params());
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {"BELEG", "BELEGPOS", "KUNDEN", "ADRARTIKEL", "KHBASIS", "PARAMETER"});
    // The views need their tables, so they come after them; the hand SQL below reads EDIBELEGE.
    kh::test::createViews(c, {QStringLiteral("EDIKUNDEN"), QStringLiteral("EDIBELEGE")});
    TDMEDI dm(c);

    // With KH_BENCH_KEEP set the list files stay (their folder is printed on
    // stderr), so that two builds' files can be compared byte for byte.
    QTemporaryDir dir;
    if (!qEnvironmentVariableIsEmpty("KH_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::fprintf(stderr, "khbench_edi: list files kept in %s\n", qPrintable(dir.path()));
    }
    for (const QString& typ : {QStringLiteral("SEE"), QStringLiteral("RWE"), QStringLiteral("VMR")}) {
        const QString ours = dir.filePath(typ + QStringLiteral(".TXT"));
        const QString plain = dir.filePath(typ + QStringLiteral("-plain.TXT"));
        // An untimed first pass. It supplies the bytes for the plain write and lets the buffer
        // grow before the timed rounds.
        writeList(dm, docs, typ);
        // A copy of its own: the buffer keeps its memory for the next list.
        const QByteArray bytes(dm.SH_EDI.bytes().constData(), dm.SH_EDI.bytes().size());
        const qsizetype records = dm.SH_EDI.size();
        Figure fo, fs, fp;
        for (int run = 0; run < 5; ++run) {
            // Writers and file together; this is the figure held against the limit of 2.
            fo.v.push_back(bench::seconds([&] {
                writeList(dm, docs, typ);
                saveListFile(dm.SH_EDI.bytes(), ours);
            }));
            // the file side alone: the finished buffer written, synced and renamed
            fs.v.push_back(bench::seconds([&] { saveListFile(dm.SH_EDI.bytes(), ours); }));
            fp.v.push_back(bench::seconds([&] { writePlain(bytes, plain); }));
        }
        // The plain file holds the bytes of the first pass, the other file those of the last
        // round. Equality therefore also shows that repeated passes give the same list.
        const bool same = fileBytes(ours) == fileBytes(plain);
        const double ratio = fo.med() / fp.med();
        std::printf("files %s: %d documents, %lld entries, %lld bytes; writers+file %.3f s (%.3f..%.3f), plain %.3f s "
                    "(%.3f..%.3f), ratio %.2f (limit 2.00); file side alone %.3f s (%.3f..%.3f), ratio %.2f; files %s, "
                    "sha256 %s, load %.2f\n",
                    qPrintable(typ), n, qlonglong(records), qlonglong(bytes.size()), fo.med(), fo.lo(), fo.hi(), fp.med(),
                    fp.lo(), fp.hi(), ratio, fs.med(), fs.lo(), fs.hi(), fs.med() / fp.med(), same ? "equal" : "DIFFERENT",
                    QCryptographicHash::hash(fileBytes(ours), QCryptographicHash::Sha256).toHex().left(16).constData(), load());
        // A failure is noted and the remaining converters still run.
        if (ratio > 2.0 || !same)
            rc = 1;
    }

    fill(c, docs);
    // Drops the settings left by the last list, so that only those set here apply to the read.
    dm.params = {};
    dm.params.typ = QStringLiteral("SEE");
    // The range covers all test dates, which lie in December 2026.
    dm.params.vonDatum = QDate(2026, 1, 1);
    dm.params.bisDatum = QDate(2026, 12, 31);
    dm.params.kundenNr = 10000;
    Figure ro, rp;
    qint64 linesOurs = 0, linesPlain = 0;
    for (int run = 0; run < 5; ++run) {
        ro.v.push_back(bench::seconds([&] {
            // Reset in each round, so the final value is the count of one round: eight lines per
            // document, 40,000 for 5,000 documents.
            linesOurs = 0;
            // Without this, later rounds could find the customer articles in memory and would
            // measure less work than the first.
            dm.resetAdrArtCache();
            dm.openBeleg();
            auto& q = dm.Qy_Beleg();
            for (q.First(); !q.Eof(); q.Next()) {
                const EdiBeleg b = readBeleg(q);
                // The lines are opened anew for each document, from the key fields just read.
                dm.openBelegpos(b);
                auto& pos = dm.Qy_Belegpos();
                for (pos.First(); !pos.Eof(); pos.Next()) {
                    EdiPosition p = readPosition(pos);
                    // The hand SQL has no counterpart to this lookup, so its cost shows up in the
                    // ratio.
                    dm.findAdrArt(p);
                    ++linesOurs;
                }
            }
            dm.closeAll();
        }));
        rp.v.push_back(bench::seconds([&] {
            linesPlain = 0;
            db::Rows docsRows = c.select(QStringLiteral("SELECT * FROM EDIBELEGE WHERE BE_DATUM BETWEEN ? AND ? AND "
                                                        "BE_ADRESSNR = ? ORDER BY BE_NUMMER, BE_BELEGART"),
                                         {QDate(2026, 1, 1), QDate(2026, 12, 31), 10000});
            // The keys are collected first, so the document result is read to its end before the
            // line queries start.
            QList<QVariantList> keys;
            while (docsRows.next())
                keys.append({docsRows.value(QStringLiteral("BE_KENNZEICHEN")), docsRows.value(QStringLiteral("BE_BELEGART")),
                             docsRows.value(QStringLiteral("BE_NUMMER"))});
            for (const QVariantList& k : keys) {
                // One query per document, in the order of the line numbers. The test lines are all
                // of kind A, so the filter drops none of them.
                db::Rows l = c.select(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND BP_BELEGART = ? "
                                                     "AND BP_BELEGNUMMER = ? AND BP_POSART IN ('A', 'P', 'T') ORDER BY BP_POSNR"),
                                      k);
                while (l.next()) {
                    (void)l.value(QStringLiteral("BP_BEZEICHNUNG"));
                    ++linesPlain;
                }
            }
        }));
    }
    const double ratio = ro.med() / rp.med();
    std::printf("read %s: %d documents, %lld lines (hand SQL %lld); TDMEDI %.3f s (%.3f..%.3f), hand SQL %.3f s "
                "(%.3f..%.3f), ratio %.2f (limit 1.50), load %.2f\n",
                scratch.engineName(), n, qlonglong(linesOurs), qlonglong(linesPlain), ro.med(), ro.lo(), ro.hi(), rp.med(),
                rp.lo(), rp.hi(), ratio, load());
    // Different line counts mean the two sides did not read the same data, which makes the ratio
    // worthless even when it is within the limit.
    if (ratio > 1.5 || linesOurs != linesPlain)
        rc = 1;
    return rc;
}
