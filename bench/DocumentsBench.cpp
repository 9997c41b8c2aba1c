// How fast the totals of an open document are rebuilt. A document of many
// lines (articles at two VAT rates, deposits, other and text lines) sits in
// the shipped BELEG and BELEGPOS tables; its line dataset is open with the
// calculated line fields, as in the document windows. Each round rebuilds
// the header totals from all lines: forced (written and posted every time)
// and unforced (nothing changed, nothing written).
//   khbench_documents sqlite [lines] [seconds]
//   khbench_documents pg "<libpq connection string>" [lines] [seconds]
// Prints the rebuilds per second of both kinds.

#include "bench/BenchSupport.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/StructureFile.h"
#include "core/dbmaint/TableDdl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace kh;
using namespace kh::db;

namespace {

void fillDocument(Connection& c, int lines)
{
    Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_WAEHRKZ, BE_WAEHRFAKT, "
                          "BE_WAEHREURO, BE_BUTTON) VALUES ('V', 'R', 1, 1, 1, ?, '0000000000')"),
           {false});
    for (int i = 0; i < lines; ++i) {
        // Every 10th line a deposit, every 50th another line, every 100th a text.
        const QString posart = i % 100 == 99 ? QStringLiteral("T")
                             : i % 50 == 49  ? QStringLiteral("U")
                             : i % 10 == 9   ? QStringLiteral("P")
                                             : QStringLiteral("A");
        const double rate = posart == QLatin1String("P") ? 19.0 : (i % 3 == 0 ? 19.0 : 7.0);
        const qint64 priceRaw = 10000 + (i % 997) * 13;
        const Currency price = Currency::fromRaw(priceRaw);
        const int kolli = 1 + i % 7;
        const Currency value = Currency::fromRaw(priceRaw * kolli * 10);
        c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                              "BP_HAUPTARTIKEL, BP_ART, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_PREISART, BP_EINZELPREIS, "
                              "BP_EKPREIS, BP_RABATT, BP_VERGUETUNG, BP_ENTSORGUNG, BP_PROVISION, BP_STSATZ, BP_NETTO, "
                              "BP_WARENWERT, BP_PFANDPREIS) "
                              "VALUES ('V', 'R', 1, ?, ?, '4711', 'A', ?, 10, ?, 1, ?, ?, 0, 0, 0, 0, ?, ?, ?, 0)"),
               QVariantList{i + 1, posart, double(kolli), double(kolli * 10), QVariant::fromValue(price),
                            QVariant::fromValue(Currency::fromRaw(priceRaw * 8 / 10)), rate, QVariant::fromValue(value),
                            QVariant::fromValue(value)});
    }
    tx.commit();
}

// Rebuilds until at least minSeconds have passed; rebuilds per second.
double rate(double minSeconds, const std::function<void()>& rebuild)
{
    rebuild();   // warm up
    int rounds = 0;
    double spent = 0;
    while (spent < minSeconds) {
        spent += bench::seconds(rebuild);
        ++rounds;
    }
    return rounds / spent;
}

double run(Connection& c, int lineCount, double minSeconds, const char* engineName)
{
    bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"), {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS")});
    fillDocument(c, lineCount);

    DocumentRulesContext ctx;
    Table header(c, QStringLiteral("BELEG"));
    header.Open();
    Table lines(c, QStringLiteral("BELEGPOS"));
    lines.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
    for (const QString& name : lineCalcFieldNames())
        lines.addCalculatedField(name, FieldType::Float);
    lines.OnCalcFields = [&](DataSet& l) { UpdatePosCalcWerte(l, header, ctx); };
    lines.Open();
    lines.fetchAll();

    const double forced = rate(minSeconds, [&] { UpdateBelegWerte(1, header, lines); });
    const double unforced = rate(minSeconds, [&] { UpdateBelegWerte(0, header, lines); });
    printf("%s: document of %d lines (%d article lines)\n", engineName, lines.RecordCount(), articleLineCount());
    printf("  totals rebuilt and written (force 1): %8.1f per second\n", forced);
    printf("  totals rebuilt, unchanged (force 0):  %8.1f per second\n", unforced);
    printf("  gross %s, net %s\n", qPrintable(header.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency().toPlainString()),
           qPrintable(header.FieldByName(QStringLiteral("BE_NETTO")).asCurrency().toPlainString()));
    return forced;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_documents sqlite|pg [connection] [lines] [seconds]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int lineCount = args.next(QStringLiteral("5000")).toInt();
    const double minSeconds = args.next(QStringLiteral("2")).toDouble();

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_documents"));
    const ConnectionParams& p = scratch.params();
    int rc = 0;
    try {
        Connection c;
        c.open(p);
        const double forced = run(c, lineCount, minSeconds, pg ? "PostgreSQL" : "SQLite");
        if (!pg && lineCount == 5000 && forced < 100) {
            printf("  below 100 rebuilds per second\n");
            rc = 1;
        }
        c.close();
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    return rc;
}
