// How fast the collective invoicing, the document takeover and the purchase
// collective invoice run through their data modules, against the same header
// and line rows written with plain prepared statements of the engine's own
// interface.
//   khbench_collective sqlite [customers] [rounds]
//   khbench_collective pg "<libpq connection string>" [customers] [rounds]
// 1,000 customers of the weekly cycle, 100 of them with 10 delivery notes of
// 10 lines (the last a deposit line); 20 of those want a separate deposit
// invoice. Measured:
//   run:       "alle Kunden" through TDMSAMMEL (one transaction per customer);
//   plain:     the run's headers (collective and deposit invoices) and the
//              10,000 line rows as plain prepared INSERTs, a transaction per
//              customer;
//   takeover:  the same 1,000 notes (stored again) taken over into invoices
//              through TDMWANDELN, a transaction per note;
//   purchase:  1,000 goods-receipt notes of 100 suppliers through TDMSAMMELEK.
// Every round does all four on fresh notes, module and plain in turn (5
// rounds unless given). Prints each round, then medians, ranges, lines per
// second and each module's ratio to plain.

#include "bench/BenchSupport.h"
#include "bench/PlainStatements.h"
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/TDMSAMMELEK.h"
#include "documentflow/TDMWANDELN.h"
#include "documents/BookingProcedures.h"
#include "documents/PositionProcedures.h"

#include "core/app/NumberProcedures.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kh;
using namespace kh::db;

namespace {

constexpr int NotesPerCustomer = 10;
constexpr int LinesPerNote = 10;
constexpr int WithNotes = 100;
constexpr int WithDeposit = 20;
const QDate Datum(2024, 3, 15);

class Yes : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString&, int buttons) override
    {
        return (buttons & PromptYes) ? PromptYes : PromptOk;
    }
};

// The notes: direction r, customers (or suppliers) from first, numbers from 1.
void seedNotes(Connection& c, const QString& r, qint64 first)
{
    Transaction tx(c);
    int nr = 1;
    for (int k = 0; k < WithNotes; ++k) {
        const qint64 adr = first + k * 10;
        for (int n = 0; n < NotesPerCustomer; ++n, ++nr) {
            c.exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                  "BE_LIEFDAT, BE_WAEHRKZ, BE_WAEHRFAKT, BE_STEUERART, BE_LIEFADR, BE_ZBTAGE, BE_NETTO, BE_BRUTTO, "
                                  "BE_ZAHLBETRAG, BE_SKBETRAG, BE_AUSGEDRUCKT, BE_ERLEDIGT, BE_GDI, BE_STORNO, BE_ZAHLUNG) "
                                  "VALUES (?, 'L', ?, ?, 'Kunde', ?, ?, 1, 1, 'I', 0, 14, 0, 0, 0, 0, ?, ?, ?, ?, ?)"),
                   {r, nr, adr, Datum.addDays(n), Datum.addDays(n), false, false, false, false, false});
            for (int p = 1; p <= LinesPerNote; ++p) {
                const bool deposit = p == LinesPerNote;
                c.exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                      "BP_HAUPTARTIKEL, BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_LMENGE, "
                                      "BP_EINZELPREIS, BP_NETTO, BP_WARENWERT, BP_SS, BP_STSATZ, BP_LAGER, BP_PARTIE) "
                                      "VALUES (?, 'L', ?, ?, ?, ?, ?, ?, 2, 1, 2, 2, 2.5, 5, 5, 1, 7, ?, 0)"),
                       {r, nr, p, QString(deposit ? "P" : "A"), QString(deposit ? "3" : "A1"), adr, Datum.addDays(n), true});
            }
        }
    }
    tx.commit();
}

const char* const PlainSql[] = {
    "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, BE_LIEFDAT, BE_WAEHRKZ, "
    "BE_WAEHRFAKT, BE_STEUERART, BE_ZBTAGE, BE_NETTO, BE_BRUTTO, BE_OP, BE_FALLDAT) "
    "VALUES ('V', 'X', $1, $2, 'Kunde', $3, $3, 1, 1, 'I', 14, $4, $5, $5, $3)",
    "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, BP_HAUPTARTIKEL, BP_ADRESSNR, "
    "BP_DATUM, BP_KART_ANZAHL, BP_ST_KG, BP_MENGE, BP_LMENGE, BP_EINZELPREIS, BP_NETTO, BP_WARENWERT, BP_SS, BP_STSATZ, "
    "BP_URBELEG, BP_URDATUM) VALUES ('V', 'X', $1, $2, $3, $4, $5, $6, 2, 1, 2, 2, 2.5, 5, 5, 1, 7, $7, $8)",
};

using Plain = bench::PlainStatements;

// The run's result written plainly: per customer with notes its invoice (and
// deposit invoice) and every line, one transaction per customer.
void writePlain(Plain& p)
{
    int nr = 1;
    qint64 beleg = 900000;
    for (int k = 0; k < WithNotes; ++k) {
        const qint64 adr = 10000 + k * 10;
        p.begin();
        const qint64 re = ++beleg;
        const qint64 pf = k < WithDeposit ? ++beleg : 0;
        p.run(0, {re, adr, Datum, 450.0, 481.5});
        if (pf)
            p.run(0, {pf, adr, Datum, 50.0, 53.5});
        int pos = 5;
        for (int n = 0; n < NotesPerCustomer; ++n, ++nr)
            for (int l = 1; l <= LinesPerNote; ++l, pos += 5) {
                const bool deposit = l == LinesPerNote;
                p.run(1, {deposit && pf ? pf : re, qint64(pos), QString(deposit ? "P" : "A"), QString(deposit ? "3" : "A1"),
                          adr, Datum, qint64(nr), Datum.addDays(n)});
            }
        p.commit();
    }
}

DocumentFlowServices services()
{
    static QTemporaryDir logs;
    DocumentFlowServices s;
    s.context = [] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("BENCH");
        c.vkOptionen = QString(80, u'0');
        c.ekOptionen = QString(80, u'0');
        c.stOptionen = QString(80, u'0');
        return c;
    };
    s.logVerzeichnis = [] { return logs.path(); };
    return s;
}

// The documents of a round go, the customers stay.
void clearDocuments(Connection& c, bool pg)
{
    c.execScript(QStringLiteral("DELETE FROM BELEGPOSZ; DELETE FROM BELEGZ; DELETE FROM BELEGPOS; DELETE FROM BELEG"));
    if (pg) // one statement each: VACUUM runs outside a transaction only
        for (const char* table : {"BELEG", "BELEGPOS", "BELEGZ", "BELEGPOSZ"})
            c.execScript(QStringLiteral("VACUUM ") + QLatin1String(table));
}

void seed(Connection& c, bool pg, const QString& r, qint64 first)
{
    clearDocuments(c, pg);
    seedNotes(c, r, first);
    if (pg)
        c.execScript(QStringLiteral("ANALYZE"));
}

QList<qint64> notesOf(Connection& c, const QString& r, const QString& order)
{
    QList<qint64> out;
    Rows rows = c.select(QStringLiteral("SELECT BE_LFDNR FROM BELEG WHERE BE_KENNZEICHEN = ? AND BE_BELEGART = 'L' ORDER BY ")
                             + order,
                         {r});
    while (rows.next())
        out << rows.value(0).toLongLong();
    return out;
}

struct Round
{
    double run = 0, plain = 0, takeover = 0, purchase = 0;
    bool ok = true;
};

// One round, module and plain side by side on fresh notes: the collective
// run, the same result written plainly, the takeover, the purchase run.
Round oneRound(Connection& c, bool pg, const QString& database)
{
    Round r;
    seed(c, pg, QStringLiteral("V"), 10000);
    TDMSAMMEL sammel(c, services());
    sammel.OpenTables();
    sammel.Lauf.kundenAuswahl = 2;
    sammel.Lauf.belegdatum = Datum.addDays(20);
    int made = 0;
    r.run = bench::seconds([&] { made = sammel.Sammelrechnung({}, {}).count; });
    sammel.CloseTables();
    if (made != WithNotes + WithDeposit) {
        fprintf(stderr, "%d documents made, %d expected\n", made, WithNotes + WithDeposit);
        r.ok = false;
    }

    std::unique_ptr<Plain> plain = bench::openPlainStatements(pg, database, {std::begin(PlainSql), std::end(PlainSql)});
    r.plain = bench::seconds([&] { writePlain(*plain); });
    plain.reset();

    // The same notes again, taken over into invoices one by one.
    seed(c, pg, QStringLiteral("V"), 10000);
    const QList<qint64> all = notesOf(c, QStringLiteral("V"), QStringLiteral("BE_NUMMER"));
    TDMWANDELN wandeln(c, services());
    int taken = 0;
    r.takeover = bench::seconds([&] { taken = wandeln.Uebernahme("V", "L", "R", all, Datum.addDays(20)); });
    if (taken != int(all.size())) {
        fprintf(stderr, "%d notes taken over, %d expected\n", taken, int(all.size()));
        r.ok = false;
    }

    // Goods-receipt notes of 100 suppliers into purchase invoices.
    seed(c, pg, QStringLiteral("E"), 70000);
    const QList<qint64> ek = notesOf(c, QStringLiteral("E"), QStringLiteral("BE_ADRESSNR, BE_DATUM, BE_LFDNR"));
    TDMSAMMELEK sammelEk(c, services());
    sammelEk.OpenTables();
    int invoices = 0;
    r.purchase = bench::seconds([&] { invoices = sammelEk.Sammelrechnung(ek); });
    if (invoices != WithNotes) {
        fprintf(stderr, "%d purchase invoices, %d expected\n", invoices, WithNotes);
        r.ok = false;
    }
    sammelEk.CloseTables();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        fprintf(stderr, "usage: khbench_collective sqlite|pg [connection] [customers] [rounds]\n");
        return 2;
    }
    const bool pg = args.pg();
    const int customers = std::max(WithNotes, args.next(QStringLiteral("1000")).toInt());
    const int rounds = std::max(1, args.next(QStringLiteral("5")).toInt());
    registerBookingProcedures(ProcedureRegistry::global());
    registerPositionProcedures(ProcedureRegistry::global());
    registerNumberProcedures(ProcedureRegistry::global());
    static Yes yes;
    setPrompts(&yes);

    bench::ScratchDatabase scratch(args, QStringLiteral("kh_bench_collective"));
    const ConnectionParams& p = scratch.params();
    int rc = 0;
    {
        Connection c;
        c.open(p);
        bench::createStructureTables(c, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                     {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("BELEGZ"),
                                      QStringLiteral("BELEGPOSZ"), QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"),
                                      QStringLiteral("NUMMERNNEU"), QStringLiteral("ARTIKEL"), QStringLiteral("HAUPTARTIKEL"),
                                      QStringLiteral("PFANDART"), QStringLiteral("PARAMETER")});
        c.exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('V', 'R', 1, 0, 100000)"));
        c.exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('E', 'R', 1, 0, 100000)"));
        // Customer numbers 10000 + 10 k for the ones with notes; 20 of them with deposit invoices.
        {
            Transaction tx(c);
            int withNotes = 0;
            for (int k = 0; k < customers; ++k) {
                const bool notes = k % (customers / WithNotes) == 0 && withNotes < WithNotes;
                const qint64 nr = notes ? 10000 + qint64(withNotes) * 10 : 50000 + k;
                c.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_SAMMELRECHNUNG, "
                                      "KD_PFANDRECHNUNG, KD_SAMMELREDRUCK) VALUES (?, 'K', 'Kunde', 2, ?, ?)"),
                       {nr, notes && withNotes < WithDeposit, false});
                if (notes)
                    ++withNotes;
            }
            tx.commit();
        }
        std::vector<double> run, written, takeover, purchase;
        for (int round = 0; round < rounds; ++round) {
            const Round r = oneRound(c, pg, p.database);
            rc = rc || !r.ok;
            run.push_back(r.run);
            written.push_back(r.plain);
            takeover.push_back(r.takeover);
            purchase.push_back(r.purchase);
            printf("round %d: run %.3f s  plain %.3f s  takeover %.3f s  purchase %.3f s\n", round + 1, r.run, r.plain,
                   r.takeover, r.purchase);
            fflush(stdout);
        }
        const double lines = double(WithNotes) * NotesPerCustomer * LinesPerNote;
        printf("%s: %d customers, %d with %d notes of %d lines (%d deposit invoices), %d rounds\n",
               pg ? "PostgreSQL" : "SQLite", customers, WithNotes, NotesPerCustomer, LinesPerNote, WithDeposit, rounds);
        const auto line = [&](const char* what, const std::vector<double>& t) {
            printf("%-30s median %7.3f s (%7.3f .. %7.3f), %9.0f lines/s, ratio to plain %.2f\n", what, bench::median(t),
                   *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()),
                   lines / bench::median(t), bench::median(t) / bench::median(written));
        };
        line("collective run \"alle Kunden\":", run);
        line("plain prepared inserts:", written);
        line("takeover of 1000 notes:", takeover);
        line("purchase collective run:", purchase);
        c.close();
    }
    setPrompts(nullptr);
    return rc;
}
