// How fast the accounting hand-over writes and prepares.
//   khbench_handover sqlite [bookings] [documents]
//   khbench_handover pg "<libpq connection string>" [bookings] [documents]
// Two figures:
//   file:         [bookings] documents of two accounts each, rows in memory,
//                 written as GDIFIBU2.STD through the line tables and the
//                 contra-account rules, against a plain loop that formats
//                 the same bytes into one buffered stream; both files are
//                 compared byte for byte; median of five runs and the ratio;
//   engine:       [documents] sales invoices of two lines in the tenant
//                 tables: the preparation (FIBU_VKDATEN into GDITAB) and
//                 the transfer from GDITAB to the file, seconds and rows/s.

#include "bench/BenchSupport.h"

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

using namespace kh;
using namespace kh::gdi;

namespace {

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
            r.DATUM = QDate(2007, 1, 1 + d % 28);
            r.BWERT = Currency::fromRaw(100000 + (d % 997) * 100 + k * 3300);
            r.BRUTTO = Currency::fromRaw(250000 + (d % 997) * 200);
            r.STBETRAG = Currency::fromRaw(20000 + (d % 13) * 100);
            r.ADRESS = 10000 + d % 500;
            r.NAME = QStringLiteral("Müller & Söhne %1").arg(d % 500);
            r.NTG = 30;
            rows.push_back(r);
        }
    }
    return rows;
}

void writeFacility(const std::vector<GdiRow>& rows, const QString& path)
{
    GdiFile f;
    f.GDIDateiOeffnen(path, [](const QString&) { return true; });
    f.GDISchreibeKopf(true);
    size_t i = 0;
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
    buf += "[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n";
    size_t i = 0;
    while (i < rows.size()) {
        const GdiRow& b = rows[i];
        size_t j = i + 1;
        while (j < rows.size() && rows[j].NR == b.NR)
            ++j;
        const QByteArray datum = GDIDatum(b.DATUM).toLatin1();
        const QByteArray name = toAnsi(b.NAME);
        buf += "[Bu]=" + QByteArray::number(b.ADRESS) + "<Art>=R<BNr>=" + QByteArray::number(b.NR) + "<Dat>=" + datum
               + "<Txt>=" + name + "<Btr>=" + GDIBetrag(*b.BRUTTO).toLatin1() + "<BDa>=" + datum + "<NTg>=30\r\n";
        Currency taxSum;
        for (size_t k = i; k < j; ++k) {
            Currency tax = rows[k].BWERT.percent(rows[k].SATZ, Rounding::HalfAway, 2);
            taxSum += tax;
            if (k + 1 == j)
                tax += b.STBETRAG - taxSum;
            buf += "<GKt>=" + QByteArray::number(*rows[k].KONTO) + "<Txt>=" + name + "<Btr>="
                   + GDIBetrag(-rows[k].BWERT).toLatin1() + "<StB>=" + GDIBetrag(-tax).toLatin1() + "\r\n";
        }
        if (buf.size() > 1 << 16)
            flush();
        i = j;
    }
    flush();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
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
    const int nBookings = args.next(QStringLiteral("100000")).toInt();
    const int nDocuments = args.next(QStringLiteral("20000")).toInt();

    QTemporaryDir dir;
    const std::vector<GdiRow> rows = bookings(nBookings);
    std::vector<double> tf, tp;
    for (int run = 0; run < 5; ++run) {
        tf.push_back(bench::seconds([&] { writeFacility(rows, dir.filePath("GDIFIBU2.STD")); }));
        tp.push_back(bench::seconds([&] { writePlain(rows, dir.filePath("plain.std")); }));
    }
    const bool same = readAll(dir.filePath("GDIFIBU2.STD")) == readAll(dir.filePath("plain.std"));
    std::printf("file: %d bookings, facility %.3f s (%.3f..%.3f), plain loop %.3f s (%.3f..%.3f), ratio %.2f, files %s\n",
                nBookings, bench::median(tf), *std::min_element(tf.begin(), tf.end()),
                *std::max_element(tf.begin(), tf.end()), bench::median(tp), *std::min_element(tp.begin(), tp.end()),
                *std::max_element(tp.begin(), tp.end()), bench::median(tf) / bench::median(tp),
                same ? "equal" : "DIFFERENT");

    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_handover"));
    db::Connection c;
    c.open(scratch.params());
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {"BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "PFANDART", "STEUER",
                                  "WAEHRUNG", "ZAHLUNGEN", "KHBASIS", "GDITAB", "PROTOKOLL"});
    c.exec(QStringLiteral("CREATE VIEW FIBUBEKD AS SELECT DISTINCT G.ADRESS FROM GDITAB G WHERE G.K = 'V' OR "
                          "(G.K = 'Z' AND G.A = 'K')"));
    c.exec(QStringLiteral("CREATE VIEW FIBUBELF AS SELECT DISTINCT G.ADRESS FROM GDITAB G WHERE G.K = 'E' OR "
                          "(G.K = 'Z' AND G.A = 'L')"));
    fibu::registerFibuProcedures(db::ProcedureRegistry::global());
    registerProtocolProcedures(db::ProcedureRegistry::global());
    c.exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ, SS_KONTO1, SS_KONTO2, SS_KONTO3, SS_KONTO4, SS_SKONTO) "
                          "VALUES (1, 7, '8300', '8310', '8320', '8330', '8730')"));
    {
        db::Transaction tx(c);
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
    const double prep = bench::seconds([&] { run.Aufbereiten(s); });
    const double transfer = bench::seconds([&] { run.Starten(s); });
    const int prepared = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM GDITAB")).toInt();
    std::printf("%s: %d documents, preparation %.3f s (%.0f rows/s), transfer from GDITAB %.3f s (%.0f rows/s)\n",
                scratch.engineName(), nDocuments, prep, prepared / prep, transfer, prepared / transfer);
    return same ? 0 : 1;
}
