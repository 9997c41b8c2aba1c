// The field-sales exchange's runs on both engines. One database plays both
// installations in turn: it writes the files, is then changed into the
// other side's state and reads them back.
#include "exchange/khaussendienst/rules/AussendienstExport.h"
#include "exchange/khaussendienst/rules/AussendienstImport.h"
#include "exchange/khaussendienst/rules/TDMAUSSENDIENST.h"

#include "exchange/common/ExchangeFile.h"

#include "documentflow/TDMOP.h"
#include "documents/BookingProcedures.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khaussendienst;

namespace {

// Wraps the amount as Currency, so money columns are filled from the type the program itself uses
// and not from a raw double.
QVariant money(double v)
{
    return QVariant::fromValue(Currency::fromDouble(v));
}

// The helpers share address 1001 and type R, so a payment belongs to an invoice by its number
// alone. Helper rows go straight into the tables; sums on an invoice move only when the code under
// test moves them.
class Aussendienst : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it has to be
        // checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ZAHLUNGEN"),
                                  QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("HAUPTARTIKEL"),
                                  QStringLiteral("PFANDART"), QStringLiteral("LIEFERADRESSEN"), QStringLiteral("PREISE"),
                                  QStringLiteral("ARTIKEL"), QStringLiteral("ADRARTIKEL"), QStringLiteral("PARTIE"),
                                  QStringLiteral("EXCHANGE_IMPORTS"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG")});
        kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
        dir = QDir(tempDir()).filePath(QStringLiteral("EXPORT"));
        QDir().mkpath(dir);
    }
    // The open amount is derived as brutto - gezahlt: 100 with 40 paid gives BE_OP 60. The settled
    // flag is a separate argument, so that an invoice with nothing open can still be unsettled, as
    // invoice 9 is in the payment import test.
    void invoice(qint64 nr, int mitarbeiter, double brutto, double gezahlt = 0, bool bezahlt = false)
    {
        test::insertRow(db(), QStringLiteral("BELEG"),
                        {{QStringLiteral("BE_KENNZEICHEN"), QStringLiteral("V")}, {QStringLiteral("BE_BELEGART"), QStringLiteral("R")},
                         {QStringLiteral("BE_NUMMER"), nr}, {QStringLiteral("BE_ADRESSNR"), 1001},
                         {QStringLiteral("BE_NAME1"), QStringLiteral("Obsthof")}, {QStringLiteral("BE_DATUM"), QDate(2026, 3, 2)},
                         {QStringLiteral("BE_MITARBEITER"), mitarbeiter}, {QStringLiteral("BE_BRUTTO"), money(brutto)},
                         {QStringLiteral("BE_ZAHLBETRAG"), money(gezahlt)}, {QStringLiteral("BE_SKBETRAG"), money(0)},
                         {QStringLiteral("BE_OP"), money(brutto - gezahlt)}, {QStringLiteral("BE_ZAHLUNG"), bezahlt},
                         {QStringLiteral("BE_ERLEDIGT"), false}, {QStringLiteral("BE_WAEHRKZ"), 1},
                         {QStringLiteral("BE_WAEHRFAKT"), 1.0}});
    }
    // Adds the payment row without changing BE_ZAHLBETRAG or BE_OP of the invoice; a test that
    // needs matching sums passes them to invoice(). With art K the row can be found by
    // offeneZahlungen(), with L it cannot.
    void payment(qint64 beleg, double betrag, bool exportiert, const QString& text, const QString& art = QStringLiteral("K"))
    {
        test::insertRow(db(), QStringLiteral("ZAHLUNGEN"),
                        {{QStringLiteral("ZA_ART"), art}, {QStringLiteral("ZA_TYP"), QStringLiteral("R")},
                         {QStringLiteral("ZA_ADRESSNR"), 1001}, {QStringLiteral("ZA_BELEG"), beleg},
                         {QStringLiteral("ZA_DATUM"), QDate(2026, 3, 9)}, {QStringLiteral("ZA_ZAHLBETRAG"), money(betrag)},
                         {QStringLiteral("ZA_SKBETRAG"), money(0)}, {QStringLiteral("ZA_TEXT"), text},
                         {QStringLiteral("ZA_HINWEIS"), text}, {QStringLiteral("ZA_EXPORT"), exportiert}});
    }
    // Values are trimmed so that blanks padding a character column do not enter the comparison.
    QStringList texts(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        kh::db::Rows r = db().select(sql, params);
        while (r.next())
            out << r.value(0).toString().trimmed();
        return out;
    }
    QList<double> amounts(const QString& sql)
    {
        QList<double> out;
        kh::db::Rows r = db().select(sql);
        while (r.next())
            out << Currency::fromVariant(r.value(0)).toDouble();
        return out;
    }
    // Gives -1 when no row is found, which keeps a missing invoice apart from one whose amount is
    // 0.
    double number(const QString& sql)
    {
        kh::db::Rows r = db().select(sql);
        return r.next() ? Currency::fromVariant(r.value(0)).toDouble() : -1;
    }
    // The name order is case-sensitive, capitals first: PREISE.adt comes before Pfandart.adt in
    // the expected lists.
    QStringList filesIn(const QString& d) { return QDir(d).entryList(QDir::Files, QDir::Name); }
    // Builds the payments module that zahlungsImport() books through. The house currency factor is
    // 1 and each option string is 80 zeros, so the tests run with every one of those options at
    // '0'.
    std::unique_ptr<TDMOP> payments()
    {
        PaymentModuleServices s;
        s.context = [] {
            DocumentRulesContext c;
            c.hauswaehrungFaktor = 1;
            c.vkOptionen = c.ekOptionen = c.stOptionen = QString(80, u'0');
            return c;
        };
        return std::make_unique<TDMOP>(db(), s);
    }

    QString dir;
};

// Runs in three steps: export, change the same database into the head office's state, then import
// twice. The second import shows that merging is repeatable.
TEST_P(Aussendienst, MasterDataMergesOnEachTablesKeyAndAMissingFileIsOnlyReported)
{
    // The second name has an umlaut, so the comparison after the import also proves that such
    // letters survive the way through the file.
    for (const auto& [nr, name] : {std::pair{1001, "Obsthof Neu"}, std::pair{1002, "Gemüse Klein"}})
        test::insertRow(db(), QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), nr}, {QStringLiteral("KD_NAME1"), QString::fromUtf8(name)}});
    const auto preis = [&](int adresse, const char* artikel, int liste, double p) {
        test::insertRow(db(), QStringLiteral("PREISE"),
                        {{QStringLiteral("ADRESSNR"), adresse}, {QStringLiteral("ARTIKELNR"), QString::fromLatin1(artikel)},
                         {QStringLiteral("LISTE"), liste}, {QStringLiteral("PREIS"), p}});
    };
    // The three customer prices differ pairwise in list or address but share the article. Merging
    // on fewer columns than ADRESSNR, ARTIKELNR and LISTE would make one overwrite another.
    preis(1001, "APF", 1, 2.0);
    preis(1001, "APF", 2, 3.0);
    preis(1002, "APF", 1, 4.0);
    preis(0, "APF", 1, 9.0);   // a list price: stays at the representative's
    FeldExportOptionen o;
    o.stammdaten = true;
    QStringList satz;
    o.satz = [&](const QString& text) { satz << text; };
    const FeldExportErgebnis e = feldExport(db(), dir, o);
    // No invoice was created, and the master data is written all the same.
    EXPECT_TRUE(e.keineBelege);
    // The progress window counts the records of each table from 1: Kunden's
    // two, then the four price rows of customers.
    EXPECT_EQ(satz.join(u','), QStringLiteral("Satz : 1,Satz : 2,Satz : 1,Satz : 2,Satz : 3"));
    // HAUPTARTIKEL, LIEFERADRESSEN and Pfandart have no rows here and still get a file. A file
    // that is absent at the import therefore differs from an empty one.
    EXPECT_EQ(filesIn(dir), (QStringList{"HAUPTARTIKEL.adt", "Kunden.adt", "LIEFERADRESSEN.adt", "PREISE.adt", "Pfandart.adt"}));
    QFile::remove(QDir(dir).filePath(QStringLiteral("Pfandart.adt")));

    // The head office knows 1001 under another name and has other prices.
    db().exec(QStringLiteral("DELETE FROM KUNDEN WHERE KD_NUMMER = 1002"));
    // Only 1001 is left after the delete, so the statement needs no WHERE.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_NAME1 = 'Obsthof Alt'"));
    db().exec(QStringLiteral("DELETE FROM PREISE WHERE ADRESSNR = 1002"));
    // The prices become 109 for address 0 and 102 and 103 for customer 1001. The import has to
    // bring back 2 and 3 and insert the deleted 4, while 109 stays, since address 0 is not in the
    // file.
    db().exec(QStringLiteral("UPDATE PREISE SET PREIS = PREIS + 100"));

    QStringList seen;
    // Notes each table as position:file:new/existing, with -1 in place of the new count when the
    // file is missing. The trigger state is checked inside the callback, while the import is
    // running, and again after it, when the earlier state must be back.
    const auto run = [&] {
        seen.clear();
        stammdatenImport(db(), dir, [&](const StammImportErgebnis& r, int position) {
            EXPECT_FALSE(db().triggersEnabled());
            seen << QStringLiteral("%1:%2:%3/%4").arg(position).arg(r.datei).arg(r.vorhanden ? r.neu : -1).arg(r.vorhandene);
        });
        EXPECT_TRUE(db().triggersEnabled());
    };
    run();
    // Kunden gives 1/1 because 1002 was deleted and 1001 kept. PREISE gives 1/2: the row of 1002
    // is new and the two of 1001 exist. Pfandart has no file, and the tables after it are still
    // read.
    EXPECT_EQ(seen, (QStringList{"1:Kunden:1/1", "2:HAUPTARTIKEL:0/0", "3:Pfandart:-1/0", "4:PREISE:1/2", "5:LIEFERADRESSEN:0/0"}));
    EXPECT_EQ(texts(QStringLiteral("SELECT KD_NAME1 FROM KUNDEN ORDER BY KD_NUMMER")), (QStringList{"Obsthof Neu", "Gemüse Klein"}));
    // Each price row met its own row: address, article and list together.
    EXPECT_EQ(amounts(QStringLiteral("SELECT PREIS FROM PREISE ORDER BY ADRESSNR, LISTE")), (QList<double>{109, 2, 3, 4}));
    run();
    // What was inserted in the first run is now found by its key: Kunden turns from 1/1 into 0/2,
    // PREISE from 1/2 into 0/3.
    EXPECT_EQ(seen.value(0), QStringLiteral("1:Kunden:0/2"));
    EXPECT_EQ(seen.value(3), QStringLiteral("4:PREISE:0/3"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 2);
}

// Each payment fails or passes for one reason: the first is already marked as sent, the second is
// due, the third is of kind L. Invoice 8 lies outside the range 7 to 7.
TEST_P(Aussendienst, TheFieldExportWritesAndMarksOnlyTheUnsentPaymentsOfItsInvoices)
{
    invoice(7, 3, 100);
    invoice(8, 3, 50);
    payment(7, 30, true, QStringLiteral("schon gesendet"));
    payment(7, 20, false, QStringLiteral("neu"));
    payment(7, 5, false, QStringLiteral("Lieferant"), QStringLiteral("L"));
    FeldExportOptionen o;
    o.stammdaten = false;
    // With von and bis both 7 the range holds a single invoice, so one Beleg record is expected
    // although employee 3 has two.
    o.auswahl.filtered = true;
    o.auswahl.von = 7;
    o.auswahl.bis = 7;
    const FeldExportErgebnis e = feldExport(db(), dir, o);
    EXPECT_EQ(filesIn(dir), (QStringList{"Beleg.adt", "BelegPos.adt", "ZAHLUNGEN.adt"}));
    // The log line has fixed column widths, so the blanks after the number and the name are part
    // of the expected text.
    EXPECT_EQ(e.log, QStringList{QStringLiteral("7            02.03.2026     100.00 Obsthof                       ")});
    EXPECT_EQ(e.zahlungen, 1);
    kh::exchange::ExchangeReader file(QDir(dir).filePath(QStringLiteral("ZAHLUNGEN.adt")));
    const auto rows = file.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("ZA_TEXT")).toString().trimmed(), QStringLiteral("neu"));
    // The file's row already carries the sent mark, though the live row had none before the run.
    // The receiving side thus stores the payment as sent, and offeneZahlungen() does not pick it
    // up there for the way back.
    EXPECT_TRUE(rows[0].value(QStringLiteral("ZA_EXPORT")).toBool());
    // The supplier's payment is missing from the result: what was not written must not be marked.
    EXPECT_EQ(texts(QStringLiteral("SELECT ZA_TEXT FROM ZAHLUNGEN WHERE ZA_EXPORT = ? ORDER BY ZA_LFDNR"), {true}),
              (QStringList{"schon gesendet", "neu"}));
    // The export marks no invoice as done; again it writes the invoice but no payment.
    EXPECT_EQ(feldExport(db(), dir, o).zahlungen, 0);
    // The file is written anew with no rows; the payment of the first run must not remain in it,
    // or it would travel twice.
    EXPECT_EQ(kh::exchange::ExchangeReader(QDir(dir).filePath(QStringLiteral("ZAHLUNGEN.adt"))).count(), 0);
    EXPECT_EQ(kh::exchange::ExchangeReader(QDir(dir).filePath(QStringLiteral("Beleg.adt"))).count(), 1);
}

// The two invoices differ only in number, and each has one unsent payment, so any difference in
// the outcome comes from the stop.
TEST_P(Aussendienst, AStoppedFieldExportKeepsTheInvoicesWrittenAndMarksOnlyTheirPayments)
{
    invoice(7, 3, 100);
    invoice(8, 3, 100);
    payment(7, 30, false, QStringLiteral("sieben"));
    payment(8, 20, false, QStringLiteral("acht"));
    FeldExportOptionen o;
    o.stammdaten = false;
    // Position 0 passes for invoice 7, and 1 < 1 is false, which ends the run before invoice 8.
    o.weiter = [](int pos, int) { return pos < 1; };   // "Stop" before the second invoice
    QStringList satz;
    o.satz = [&](const QString& text) { satz << text; };
    const FeldExportErgebnis e = feldExport(db(), dir, o);
    EXPECT_TRUE(e.gestoppt);
    EXPECT_EQ(satz, QStringList{QStringLiteral("7")});   // the invoice's number in the progress window
    EXPECT_EQ(e.belege, 1);
    EXPECT_EQ(kh::exchange::ExchangeReader(QDir(dir).filePath(QStringLiteral("Beleg.adt"))).count(), 1);
    // The payment of invoice 8 stays unmarked and can still go with a later export. Marking it
    // here would lose it, since its invoice was not written.
    EXPECT_EQ(texts(QStringLiteral("SELECT ZA_TEXT FROM ZAHLUNGEN WHERE ZA_EXPORT = ?"), {true}), QStringList{"sieben"});
}

// All three payments share address and type; the employee on the invoice and the sent mark decide
// which go. Invoice 9 belongs to employee 4, and the payment on 7 was sent before, which leaves
// the one on 8.
TEST_P(Aussendienst, ThePaymentExportOfAnEmployeeWritesAndMarksOnlyItsUnsentPayments)
{
    invoice(7, 3, 100);
    invoice(8, 3, 100);
    invoice(9, 4, 100);
    payment(7, 30, true, QStringLiteral("alt"));
    payment(8, 20, false, QStringLiteral("neu"));
    payment(9, 10, false, QStringLiteral("anderer"));

    // A failure while writing leaves no file and marks nothing.
    EXPECT_ANY_THROW(zahlungsExport(db(), dir, 3, [](qint64) { throw std::runtime_error("Abbruch"); }));
    // File and marks have to fail together. A mark without a file would keep the payment from ever
    // being exported; a file without a mark would send it twice.
    EXPECT_EQ(filesIn(dir), QStringList{});
    EXPECT_EQ(texts(QStringLiteral("SELECT ZA_TEXT FROM ZAHLUNGEN WHERE ZA_EXPORT = ?"), {true}), QStringList{"alt"});

    const ZahlungsExportErgebnis r = zahlungsExport(db(), dir, 3);
    EXPECT_EQ(r.zahlungen, 1);
    EXPECT_EQ(r.datei, QDir(dir).filePath(QStringLiteral("ZAHLUNGEN.adt")));
    ASSERT_EQ(r.log.size(), 1);
    // Compares only the end of the line, from the date on. Amount and text are padded to fixed
    // widths, hence the blanks.
    EXPECT_TRUE(r.log[0].endsWith(QStringLiteral(" 09.03.2026      20.00 neu                           "))) << r.log[0].toStdString();
    kh::exchange::ExchangeReader file(r.datei);
    ASSERT_EQ(file.count(), 1);
    EXPECT_EQ(file.rows()[0].value(QStringLiteral("ZA_BELEG")).toLongLong(), 8);
    EXPECT_EQ(texts(QStringLiteral("SELECT ZA_TEXT FROM ZAHLUNGEN WHERE ZA_EXPORT = ? ORDER BY ZA_LFDNR"), {true}),
              (QStringList{"alt", "neu"}));
    // The run above marked the payment, so the same call finds nothing to send.
    EXPECT_EQ(zahlungsExport(db(), dir, 3).zahlungen, 0);
}

// Invoice 7 is sent with paid sum 50, which its payments of 30 and 20 add up to. An import that
// booked the payments again would make that 100 and leave nothing open.
TEST_P(Aussendienst, InvoicesArriveWithTheirPaymentsAndKeepTheSumsTheyWereSentWith)
{
    invoice(7, 3, 100, 50);
    invoice(8, 3, 80);
    payment(7, 30, false, QStringLiteral("erste"));
    payment(7, 20, false, QStringLiteral("zweite"));
    payment(8, 80, false, QStringLiteral("acht"));
    FeldExportOptionen o;
    o.stammdaten = false;
    feldExport(db(), dir, o);
    // The head office has invoice 8 already, without payments, and nothing of 7.
    db().exec(QStringLiteral("DELETE FROM ZAHLUNGEN"));
    db().exec(QStringLiteral("DELETE FROM BELEG WHERE BE_NUMMER = 7"));
    // The order of the names fixes the order in the set: belegImport() below takes Beleg, BelegPos
    // and ZAHLUNGEN as entries 0, 1 and 2.
    const auto set = kh::exchange::openImportSet(dir, {QStringLiteral("Beleg"), QStringLiteral("BelegPos"), QStringLiteral("ZAHLUNGEN")});
    kh::exchange::ImportOptions io;
    io.user = QStringLiteral("ANNA");
    // Starts as true, so the later check also fails if the progress callback is never called.
    bool triggersDuring = true;
    io.progress = [&](int, int) { triggersDuring = db().triggersEnabled(); };
    const kh::exchange::ImportResult r = belegImport(db(), *set[0], *set[1], *set[2], io);
    EXPECT_FALSE(r.failed) << r.error.toStdString();
    // Invoice 8 is skipped because its number exists, and the run goes on without counting this as
    // a failure.
    EXPECT_EQ(r.log, (QStringList{"7-Obsthof", "8- existiert bereits"}));
    EXPECT_FALSE(triggersDuring);
    EXPECT_TRUE(db().triggersEnabled());
    // Sorted by amount, so the 20 of "zweite" comes before the 30 of "erste". Both arrive with the
    // sent mark set.
    EXPECT_EQ(texts(QStringLiteral("SELECT ZA_TEXT FROM ZAHLUNGEN WHERE ZA_BELEG = 7 AND ZA_EXPORT = ? ORDER BY ZA_ZAHLBETRAG"), {true}),
              (QStringList{"zweite", "erste"}));
    // A skipped invoice takes its payments with it: the 80 in the file is not added to the
    // existing invoice 8.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_BELEG = 8")), 0);
    // Paid 50 and open 50 are the sums from the file, unchanged by the arrival of the payments.
    EXPECT_EQ(number(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 7")), 50);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 7")), 50);
}

// Five invoices cover the outcomes of a payment import: booked without a question, refused for
// either of two reasons, booked after a question, and rejected because the invoice is missing.
TEST_P(Aussendienst, APaymentIsBookedOnItsInvoiceOnceAndASecondOneOnlyWhenTheCheckAllows)
{
    // The head office's payments for the representative's invoices 7, 8, 9 and 10.
    invoice(7, 3, 100);
    invoice(8, 3, 100);
    invoice(9, 3, 100);
    invoice(10, 3, 100);
    invoice(11, 3, 100);
    for (qint64 nr : {7, 8, 9, 10, 11})
        payment(nr, 30, false, QStringLiteral("Zahlung %1").arg(nr));
    // All five invoices belong to employee 3, so one file carries five payments of 30.
    zahlungsExport(db(), dir, 3);
    // The representative: 7 without payments; 8 paid; 9 open 0 but not settled; 10 with an open rest; 11 missing.
    db().exec(QStringLiteral("DELETE FROM ZAHLUNGEN"));
    db().exec(QStringLiteral("DELETE FROM BELEG"));
    invoice(7, 3, 100);
    // Invoices 8 and 9 both have 0 open and differ in the settled flag alone, which leads to two
    // different refusals. Invoice 10 keeps 100 - 40 = 60 open.
    invoice(8, 3, 100, 100, true);
    invoice(9, 3, 100, 100, false);
    invoice(10, 3, 100, 40);
    // The earlier payments are 40 and those in the file 30. A payment already on the document
    // therefore leads to a question and is not by itself taken for the same one.
    for (qint64 nr : {8, 9, 10})
        payment(nr, 40, false, QStringLiteral("vorher"));

    auto op = payments();
    QStringList asked;
    // Answers with the rule of zahlungskontrolle() in place of a dialog, and notes invoice, amount
    // and hint to show who was asked about what. The import books or skips according to the
    // returned value.
    const ZahlungFrage frage = [&](kh::db::DataSet& beleg, kh::db::DataSet& zahlung) {
        const Zahlungskontrolle k = zahlungskontrolle(beleg.FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean(),
                                                      beleg.FieldByName(QStringLiteral("BE_OP")).asCurrency());
        asked << QStringLiteral("%1:%2:%3").arg(beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger())
                     .arg(zahlung.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency().toDouble()).arg(k.hinweis);
        return k.buchen;
    };
    kh::exchange::ExchangeReader file(QDir(dir).filePath(QStringLiteral("ZAHLUNGEN.adt")));
    const ZahlungsImportErgebnis r = zahlungsImport(db(), *op, file, QStringLiteral("ANNA"), frage);
    // Invoice 7 has no payment yet and 11 does not exist, so neither is asked about. For 8 the
    // settled flag comes before the open amount, which is 0 as well.
    EXPECT_EQ(asked, (QStringList{"8:30:Beleg bereits ausgeglichen", "9:30:OP-Betrag <= 0", "10:30:***"}));
    EXPECT_EQ(r.log, (QStringList{"1001 - 7 - Zahlung 7 hinzugefügt.", "1001 - 8 - Zahlung 8 nicht hinzugefügt.",
                                  "1001 - 9 - Zahlung 9 nicht hinzugefügt.", "1001 - 10 - Zahlung 10 hinzugefügt.",
                                  "1001 - 11 -  Beleg nicht vorhanden"}));
    // The payments module moved the paid sum and the open amount together.
    EXPECT_EQ(amounts(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG ORDER BY BE_NUMMER")), (QList<double>{30, 100, 100, 70}));
    // Invoice 7 goes from 100 to 70 and 10 from 60 to 30. The refused payments leave 8 and 9 at 0.
    EXPECT_EQ(amounts(QStringLiteral("SELECT BE_OP FROM BELEG ORDER BY BE_NUMMER")), (QList<double>{70, 0, 0, 30}));
    // Three earlier payments plus the two booked on 7 and 10.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")), 5);

    // The same file again: what was booked is skipped without a question,
    // what was refused is asked for again.
    asked.clear();
    const ZahlungsImportErgebnis again = zahlungsImport(db(), *op, file, QStringLiteral("ANNA"), frage);
    // A refusal leaves no trace in the database, so 8 and 9 come up again. For 10, the booked
    // payment is recognised before the question is reached.
    EXPECT_EQ(asked, (QStringList{"8:30:Beleg bereits ausgeglichen", "9:30:OP-Betrag <= 0"}));
    EXPECT_EQ(again.gebucht, 0);
    EXPECT_EQ(again.log.value(0), QStringLiteral("1001 - 7 - bereits eingelesen"));
    EXPECT_EQ(again.log.value(3), QStringLiteral("1001 - 10 - bereits eingelesen"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")), 5);
}

KH_INSTANTIATE_DB_TEST(Aussendienst);

} // namespace
