// The dunning letter of a customer with many open items: the payments
// module's copy of the open items and the shipped letter rendered to PDF.
//   khbench_dunning sqlite [items]
//   khbench_dunning pg "<libpq connection string>" [items]
// Prints the seconds of the copy and of the PDF and the items per second of
// both together. Target: at least 500 items per second for 5,000 items.

#include "bench/BenchSupport.h"
#include "documentflow/Mahnung.h"
#include "documentflow/TDMOP.h"

#include "core/db/Connection.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"

#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kh;

// Loads one customer with many open items, then times two steps for the dunning letter: copying
// the items into MD_MAHNUNG and rendering the report from that copy to a PDF. The customer must be
// located before either step, because the item table is checked against that customer and the
// report takes the current customer row. Three rounds are run and the best times are printed.
int main(int argc, char** argv)
{
    // Fonts for the PDF without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable when the application object is built, so it has to be set
    // before this line.
    QGuiApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_dunning sqlite|pg [connection] [items]\n");
        return 2;
    }
    // Zero, a negative number or text that is no number ends up as one item, which keeps the rate
    // meaningful.
    const int items = std::max(1, args.next(QStringLiteral("5000")).toInt());

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_dunning"));
    db::Connection c;
    c.open(scratch.params());
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                  QStringLiteral("ZAHLUNGEN")});
    c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_STRASSE, KD_PLZ, KD_ORT, KD_MAHNSTUFE) "
                          "VALUES (10001, 'Gemüse Müller', 'Hafenstr. 9', '20457', 'Hamburg', 1)"));
    {
        // The block ends the transaction object before ANALYZE runs.
        db::Transaction tx(c);
        const QDate start(2025, 1, 1);
        // Gross and open amount are equal and nothing is paid. Item 301 is dated 2 January 2025,
        // falls due on 16 January and stands at 110.00 (100 + 301 % 97).
        for (int i = 0; i < items; ++i)
            c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, "
                                  "BE_DATUM, BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_ZAHLUNG) "
                                  "VALUES ('V', 'R', ?, 10001, 'Gemüse Müller', ?, ?, ?, 0, 0, ?, ?)"),
                   {100000 + i, start.addDays(i % 300), start.addDays(i % 300 + 14), 100.0 + i % 97,
                    100.0 + i % 97, false});
        tx.commit();
    }
    // PostgreSQL plans from table statistics, which may not exist yet right after a bulk load.
    if (args.pg())
        c.execScript(QStringLiteral("ANALYZE"));

    TDMOP dm(c, PaymentModuleServices{});
    dm.OpenKunden();
    // Locate has to come first: the count is only right once the item table follows customer
    // 10001.
    if (!dm.Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), 10001) || dm.Tb_BelegK.RecordCount() != items) {
        fprintf(stderr, "fixture wrong: %d open items\n", dm.Tb_BelegK.RecordCount());
        return 1;
    }

    QTemporaryDir dir;
    // One row with the fee text for 5 and the deadline text for 14 days.
    report::MemoryDataSource werte({QStringLiteral("Mahngebuehr"), QStringLiteral("Zahlfrist")},
                                   {{MahngebuehrText(5), ZahlfristText(14)}});
    double bestCopy = 1e18, bestPdf = 1e18, bestAll = 1e18;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        // Refills MD_MAHNUNG, which the PDF step below reads.
        const double copy = bench::seconds([&] { dm.MahnListeLaden(); });
        const double pdf = bench::seconds([&] {
            report::DataSetSource liste(dm.MD_MAHNUNG), kunde(dm.Tb_Kunden);
            report::Pipeline pListe{QStringLiteral("BDEPDaten")}, pKunde{QStringLiteral("BDEPKunden")},
                pWerte{QStringLiteral("BDEPWerte")};
            pListe.setSource(&liste);
            pKunde.setSource(&kunde);
            // Limits the customer pipeline to the row found by Locate; the item pipeline has no
            // such limit.
            pKunde.setRange(report::PipelineRange::CurrentRecord);
            pWerte.setSource(&werte);
            report::Report r;
            r.Pipelines.add(&pListe);
            r.Pipelines.add(&pKunde);
            r.Pipelines.add(&pWerte);
            r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/ZAMAMahnung.rtm"));
            // The data sources and pipelines are locals of this lambda and must still exist while
            // the pages are generated.
            const report::ReportDocument doc = r.Generate();
            pages = int(doc.pages.size());
            report::writeReportPdf(doc, dir.filePath(QStringLiteral("mahnung.pdf")));
        });
        bestCopy = std::min(bestCopy, copy);
        bestPdf = std::min(bestPdf, pdf);
        // The best sum of one round, not the sum of the two best values. Rounds of 1.0 + 2.0 and
        // 1.2 + 1.7 seconds give 2.9, not 2.7.
        bestAll = std::min(bestAll, copy + pdf);
    }
    printf("%s: %d items, %d pages: copy %.3f s, PDF %.3f s, %.0f items/s (target >= 500)\n", scratch.engineName(),
           items, pages, bestCopy, bestPdf, items / bestAll);
    // A rate below the target is only printed; it does not change the exit code.
    return 0;
}
