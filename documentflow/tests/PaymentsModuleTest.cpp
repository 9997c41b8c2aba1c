// The payments data module on both engines: what a payment does to its
// document (paid and deducted sums, open amount, paid flag, open-items list),
// the one transaction around payment and document, deletion with its
// protocol row, the marked run, the recompute, the dunning copy and the
// payment-media view.
#include "documentflow/TDMOP.h"

#include "documents/TDMBelegVK.h"

#include "core/app/ErrorTags.h"
#include "core/app/ProtocolProcedures.h"
#include "core/base/Currency.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>


using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// The day the module takes for today, so the expected payment dates do not depend on the clock.
const QDate kHeute(2026, 3, 15);

// Builds the module's callbacks. The options are captured by value, because the callbacks are used
// after this call has returned. The right is captured as a pointer, so a test can grant or
// withdraw it while the module is in use; a null pointer means no right.
PaymentModuleServices services(const QString& stOptionen, bool* recht6)
{
    PaymentModuleServices s;
    s.context = [stOptionen] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("MEIER");
        // Option strings hold one character per option and start with all of them off. Option n
        // sits at index n - 1, so option 12 is index 11.
        c.vkOptionen = QString(80, u'0');
        c.ekOptionen = QString(80, u'0');
        c.stOptionen = stOptionen;
        return c;
    };
    s.defaults = [] {
        RecordDefaultsContext d;
        d.benutzer = QStringLiteral("MEIER");
        d.geldkonto = QStringLiteral("1200");
        d.heute = kHeute;
        return d;
    };
    s.userRecht = [recht6](int recht) { return recht == 6 && recht6 && *recht6; };
    return s;
}

// Fixture with an open payments module for customers and suppliers, plus helpers that insert
// documents, book payments and read the stored result. The helpers move the cursors of the
// module's shared datasets, so a test has to position again after calling them.
class PaymentsModule : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                      QStringLiteral("ZAHLUNGEN"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG"),
                                      QStringLiteral("PROTOKOLL")});
        // Done before the module is created, so the protocol procedures are known by the time a
        // deletion wants to log.
        kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_KTO, KD_BLZ, KD_INST, KD_DTAUSKZ) "
                                 "VALUES (10001, 'Gemüse Müller', '4711000', '20050550', 'Haspa', ?)"),
                  {true});
        // A supplier of the same number as a customer: their payments must never mix.
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_KDNUMMER, LI_KTO, LI_BLZ, LI_INST, LI_SWIFT, LI_IBAN) "
                                 "VALUES (10001, 'Obsthof Berg', 'K-77', '99887', '60050101', 'BW-Bank', 'SOLADEST', 'DE02600501010000099887')"));
        // Comes last because it opens the tables created above.
        module();
    }
    void TearDown() override
    {
        // Released before the base class takes down the connection the module works on.
        dm.reset();
        DbEngineTest::TearDown();
    }

    void module(const QString& stOptionen = QString(80, u'0'))
    {
        // The old module goes first, so two of them are not open on the same tables at once.
        // Replacing it invalidates references to its datasets, so a test fetches those afterwards.
        // The due limits are set before the tables are opened.
        dm.reset();
        dm = std::make_unique<TDMOP>(db(), services(stOptionen, &recht6));
        dm->setFaelligK(QDate(2026, 12, 31));
        dm->setFaelligL(QDate(2026, 12, 31));
        dm->OpenKunden();
        dm->OpenLieferanten();
    }

    // A document of gross brutto (credit notes carry a positive gross and a negative open amount).
    void beleg(const char* kz, const char* art, qint64 nr, double brutto, bool gdi = false, qint64 adr = 10001)
    {
        // Nothing is paid yet, so the open amount equals the gross with the sign of the type: an
        // invoice over 100 starts at 100, a credit note over 100 at -100.
        const double op = QLatin1String(art) == QLatin1String("G") ? -brutto : brutto;
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_FALLDAT, BE_ZBTAGE, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, "
                                 "BE_GDI, BE_WAEHRKZ, BE_WAEHRFAKT, BE_ZBSK1, BE_NUMMER_LIEFERANT) "
                                 "VALUES (?, ?, ?, ?, 'Gemüse Müller', ?, ?, 14, ?, 0, 0, ?, ?, ?, ?, 1, 1, 2.6, 'L-55')"),
                  {QString::fromLatin1(kz), QString::fromLatin1(art), nr, adr, QDate(2026, 3, 1), QDate(2026, 3, 15),
                   brutto, op, op, false, gdi});
        // The row was inserted past the datasets, so both lists are read again, whichever
        // direction the document belongs to.
        dm->Tb_BelegK.Refresh();
        dm->Tb_BelegL.Refresh();
    }

    db::DataSet& kundenBeleg(qint64 nr)
    {
        // Returns the shared customer list, not a copy, so a later search through the module also
        // moves what the caller holds. A missing document is reported, yet the reference is still
        // returned.
        EXPECT_TRUE(dm->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), nr));
        return dm->Tb_BelegK;
    }

    // Enters a payment as the payment dialog leaves it and books it.
    void zahle(qint64 nr, double betrag, double abzug = 0)
    {
        db::DataSet& b = kundenBeleg(nr);
        // The customer record is taken as it stands; the fixture has a single customer, so no
        // search is needed.
        dm->NeueZahlung(dm->Tb_ZahlungK, b, dm->Tb_Kunden);
        dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(betrag));
        // The deduction flag follows the amount, so a payment without deduction is stored with the
        // flag off.
        dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_SKONTO")).setValue(abzug != 0);
        dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_SKBETRAG")).setAsCurrency(Currency::fromDouble(abzug));
        dm->ZahlungBuchen(dm->Tb_ZahlungK, b);
    }

    // The payment figures of one document as the database holds them.
    struct Stand
    {
        double zahlbetrag, skbetrag, op;
        bool bezahlt;
    };
    Stand stand(qint64 nr, const char* kz = "V", const char* art = "%")
    {
        // Read by SQL and not from the module's datasets, so it shows what was really stored. The
        // default type pattern matches every type; where an invoice and a credit note share a
        // number, the caller must name the type or either row may come back.
        kh::db::Rows r = db().select(QStringLiteral("SELECT BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_ZAHLUNG FROM BELEG "
                                                    "WHERE BE_KENNZEICHEN = ? AND BE_NUMMER = ? AND BE_BELEGART LIKE ?"),
                                     {QString::fromLatin1(kz), nr, QString::fromLatin1(art)});
        EXPECT_TRUE(r.next());
        return {Currency::fromVariant(r.value(0)).toDouble(), Currency::fromVariant(r.value(1)).toDouble(),
                Currency::fromVariant(r.value(2)).toDouble(), r.value(3).toBool()};
    }
    bool gelistet(qint64 nr)
    {
        // The list is read again first, because the question is whether the document still belongs
        // to the open items and not whether it was there before the booking.
        dm->Tb_BelegK.Refresh();
        return dm->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), nr);
    }
    int zahlungen() { return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(); }

    std::unique_ptr<TDMOP> dm;
    // The module's callbacks hold the address of this member, so a change takes effect at the next
    // check without building the module anew.
    bool recht6 = true;
};

TEST_P(PaymentsModule, APaymentMovesItsDocumentAndOnlyAFullOneSettlesIt)
{
    ScriptedPrompts prompts;
    // The deletion case must go through even if a question comes up.
    prompts.defaultAnswer = PromptYes;
    // What is paid on a document over 100, whether the payment is deleted again, and the sums,
    // flag and list membership that must result.
    struct Case
    {
        const char* name;
        const char* art;
        double zahl, abzug;
        bool loeschen;
        double zahlbetrag, skbetrag, op;
        bool bezahlt, gelistet;
    };
    // A deduction counts like money: 98 + 2 settles 100. A payment of 60 leaves 40 open and the
    // document listed. On the credit note the signs are negative throughout: -100 less -40 leaves
    // -60.
    const Case cases[] = {
        {"full", "R", 100, 0, false, 100, 0, 0, true, false},
        {"with deduction", "R", 98, 2, false, 98, 2, 0, true, false},
        {"partial", "R", 60, 0, false, 60, 0, 40, false, true},
        {"deleted again", "R", 100, 0, true, 0, 0, 100, false, true},
        {"credit note", "G", -40, 0, false, -40, 0, -60, false, true},
    };
    // Raised before each use, so every case has a document of its own, 4701 to 4705. The search
    // for the payment by document number relies on that.
    qint64 nr = 4700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beleg("V", c.art, ++nr, 100);
        zahle(nr, c.zahl, c.abzug);
        if (c.loeschen) {
            ASSERT_TRUE(dm->Tb_ZahlungK.Locate(QStringLiteral("ZA_BELEG"), nr));
            EXPECT_TRUE(dm->ZahlungLoeschen(dm->Tb_ZahlungK));
        }
        const Stand s = stand(nr);
        EXPECT_DOUBLE_EQ(s.zahlbetrag, c.zahlbetrag);
        EXPECT_DOUBLE_EQ(s.skbetrag, c.skbetrag);
        EXPECT_DOUBLE_EQ(s.op, c.op);
        EXPECT_EQ(s.bezahlt, c.bezahlt);
        EXPECT_EQ(gelistet(nr), c.gelistet);
    }
    // An over-payment leaves the invoice paid with a negative open amount.
    beleg("V", "R", 4800, 50);
    zahle(4800, 55);
    EXPECT_TRUE(stand(4800).bezahlt);
    // The difference keeps its sign, 50 - 55 = -5, and is not cut off at zero.
    EXPECT_DOUBLE_EQ(stand(4800).op, -5);
}

TEST_P(PaymentsModule, ANewPaymentIsFilledFromItsDocumentAndPartner)
{
    // The customer invoice is inserted with BE_GDI set, the supplier invoice of the same number
    // without it. The new payment takes its ZA_GEBUCHT from that flag unless general option 12 is
    // on.
    beleg("V", "R", 4711, 100, true);
    beleg("E", "R", 4711, 80);
    struct Case { const char* name; QString stOptionen; bool kunde; const char* text; bool gebucht; };
    QString option12(80, u'0');
    option12[11] = u'1';
    // A customer's text is made of our document number and the address number. A supplier's text
    // uses the supplier's own document number L-55 and the customer number K-77 that the supplier
    // has given us.
    const Case cases[] = {
        {"customer, handed over", QString(80, u'0'), true, "BN:4711/AN:10001", true},
        {"customer, general option 12", option12, true, "BN:4711/AN:10001", false},
        {"supplier", QString(80, u'0'), false, "BN:L-55/KN:K-77", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options are fixed when the module is built, so each case needs a new one.
        module(c.stOptionen);
        db::DataSet& b = c.kunde ? dm->Tb_BelegK : dm->Tb_BelegL;
        db::DataSet& za = c.kunde ? dm->Tb_ZahlungK : dm->Tb_ZahlungL;
        ASSERT_TRUE(b.Locate(QStringLiteral("BE_NUMMER"), 4711));
        // The cast gives both branches of the conditional the common base type, as the call takes
        // a plain dataset.
        dm->NeueZahlung(za, b, c.kunde ? static_cast<db::DataSet&>(dm->Tb_Kunden) : dm->Tb_Liefer);
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_ART")).asString(), c.kunde ? "K" : "L");
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_TEXT")).asString(), c.text);
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_GEBUCHT")).asBoolean(), c.gebucht);
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_DATUM")).asDate(), kHeute);
        // The proposal is what is open at that moment. The first customer case sees 100, the
        // second sees 90 because the first has booked 10, and the supplier case sees 80.
        EXPECT_DOUBLE_EQ(za.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asFloat(), stand(4711, c.kunde ? "V" : "E").op);
        za.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(10));
        dm->ZahlungBuchen(za, b);
    }
    // Customer and supplier 10001 each see their own payments only.
    dm->Tb_ZahlungK.Refresh();
    dm->Tb_ZahlungL.Refresh();
    // Two cases paid the customer invoice and one the supplier invoice. Address and document
    // number are the same on both sides, so just the kind of payment keeps the lists apart.
    EXPECT_EQ(dm->Tb_ZahlungK.RecordCount(), 2);
    EXPECT_EQ(dm->Tb_ZahlungL.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(stand(4711, "E").zahlbetrag, 10);
    EXPECT_DOUBLE_EQ(stand(4711, "V").zahlbetrag, 20);
}

TEST_P(PaymentsModule, AFailureAfterThePaymentInsertLeavesNeitherRowNorSums)
{
    beleg("V", "R", 4711, 100);
    // The hook fires once the payment row has been inserted, which is the moment when a booking
    // without a surrounding transaction would leave a payment behind.
    dm->Tb_ZahlungK.AfterPost = [](db::DataSet&) { throw std::runtime_error("Platte voll"); };
    // entered payment
    db::DataSet& b = kundenBeleg(4711);
    dm->NeueZahlung(dm->Tb_ZahlungK, b, dm->Tb_Kunden);
    dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(30));
    EXPECT_THROW(dm->ZahlungBuchen(dm->Tb_ZahlungK, b), std::exception);
    EXPECT_TRUE(dm->Tb_ZahlungK.isEditing());   // the user's entry is kept
    // The kept entry has to be dropped before the automatic payment can start a row in the same
    // dataset.
    dm->Tb_ZahlungK.Cancel();
    // automatic payment
    try {
        // Tried with a plain catch instead of EXPECT_THROW because the text of the error is
        // checked as well.
        dm->AutoZahlung(b, dm->Tb_Kunden, QDate(2026, 3, 20), dm->Tb_ZahlungK);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(errorMessage(e).startsWith(QStringLiteral("DOP-(40)"))) << e.what();
    }
    // Nobody typed an automatic payment, so unlike the entered one it is not kept for another
    // attempt.
    EXPECT_FALSE(dm->Tb_ZahlungK.isEditing());
    EXPECT_EQ(zahlungen(), 0);
    const Stand s = stand(4711);
    EXPECT_DOUBLE_EQ(s.zahlbetrag, 0);
    EXPECT_DOUBLE_EQ(s.op, 100);
    EXPECT_FALSE(s.bezahlt);
    // The dataset shows what is stored, not what the failed booking wrote.
    EXPECT_DOUBLE_EQ(b.FieldByName(QStringLiteral("BE_ZAHLBETRAG")).asFloat(), 0);
    EXPECT_FALSE(b.isEditing());
}

TEST_P(PaymentsModule, TheMarkedRunBooksEachInFullAndStopsAtTheFirstFailure)
{
    beleg("V", "R", 1, 100);
    beleg("V", "G", 2, 30);
    beleg("V", "R", 3, 70);
    beleg("V", "R", 4, 10);
    // Paid meanwhile by another user: the re-read under the lock refuses it.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLBETRAG = 70, BE_OP = 0, BE_ZAHLUNG = ? WHERE BE_NUMMER = 3"), {true});
    // The marks are worked through in the order given. The credit note 2 and invoice 1 are booked,
    // invoice 3 fails and invoice 4 is not reached. What was booked before the failure stays
    // booked.
    const MarkierteZahlung r = dm->AutoZahlungMarkiert(dm->Tb_BelegK, dm->Tb_Kunden,
                                                       {{"G", 2}, {"R", 1}, {"R", 3}, {"R", 4}}, QDate(), dm->Tb_ZahlungK);
    EXPECT_EQ(r.gebucht, 2);
    EXPECT_EQ(r.fehlerBeleg, 3);
    // The message names the document after the error tag, so the user can see where the run
    // stopped.
    EXPECT_TRUE(r.fehler.startsWith(QStringLiteral("DOP-(40) 3: "))) << r.fehler.toStdString();
    EXPECT_TRUE(stand(1).bezahlt);
    EXPECT_TRUE(stand(2).bezahlt);
    EXPECT_DOUBLE_EQ(stand(2).zahlbetrag, -30);
    EXPECT_FALSE(stand(4).bezahlt);
    EXPECT_DOUBLE_EQ(stand(3).zahlbetrag, 70);   // not paid twice
    // No date given (the date dialog cancelled): the payments carry today.
    kh::db::Rows rows = db().select(QStringLiteral("SELECT ZA_BELEG, ZA_DATUM, ZA_ZAHLBETRAG FROM ZAHLUNGEN ORDER BY ZA_LFDNR"));
    QStringList got;
    while (rows.next())
        got << QStringLiteral("%1 %2 %3").arg(rows.value(0).toInt()).arg(rows.value(1).toDate().toString(Qt::ISODate))
                   .arg(Currency::fromVariant(rows.value(2)).toDouble());
    // Sorted by serial number the rows show the order of booking, which is the order of the marks
    // and not of the document numbers. Each payment carries the full open amount with its sign.
    EXPECT_EQ(got, QStringList({"2 2026-03-15 -30", "1 2026-03-15 100"}));
}

TEST_P(PaymentsModule, DeletingNeedsRightSixAsksForHandedOverPaymentsAndIsLogged)
{
    ScriptedPrompts prompts;
    // The payments of 60 and 40 settle the invoice together, so deleting one of them must open it
    // again. The one of 40 is then marked as handed over, which is what makes the deletion ask.
    beleg("V", "R", 4711, 100);
    zahle(4711, 60);
    zahle(4711, 40);
    db().exec(QStringLiteral("UPDATE ZAHLUNGEN SET ZA_KASSE = ? WHERE ZA_ZAHLBETRAG = 40"), {true});
    // The flag was written by SQL, so the list has to be read again before the module can see it.
    dm->Tb_ZahlungK.Refresh();
    ASSERT_TRUE(dm->Tb_ZahlungK.Locate(QStringLiteral("ZA_ZAHLBETRAG"), 40.0));

    recht6 = false;
    EXPECT_FALSE(dm->ZahlungLoeschen(dm->Tb_ZahlungK));
    // Without the right the deletion is refused before any question is asked.
    EXPECT_TRUE(prompts.shown.isEmpty());
    recht6 = true;
    prompts.answers = {PromptNo};
    EXPECT_FALSE(dm->ZahlungLoeschen(dm->Tb_ZahlungK));
    EXPECT_EQ(prompts.texts(), QStringList({"Zahlung bereits verbucht! - trotzdem löschen?"}));
    EXPECT_EQ(zahlungen(), 2);
    // After the No neither the payment nor the sums on the document have changed.
    EXPECT_TRUE(stand(4711).bezahlt);

    prompts.answers = {PromptYes};
    EXPECT_TRUE(dm->ZahlungLoeschen(dm->Tb_ZahlungK));
    EXPECT_EQ(zahlungen(), 1);
    const Stand s = stand(4711);
    EXPECT_DOUBLE_EQ(s.zahlbetrag, 60);
    // Taking back 40 of 100 leaves 60 paid and 40 open, and the paid flag falls.
    EXPECT_DOUBLE_EQ(s.op, 40);
    EXPECT_FALSE(s.bezahlt);
    kh::db::Rows p = db().select(QStringLiteral("SELECT PR_USER, PR_AKTION, PR_BELEG, PR_TEXT FROM PROTOKOLL"));
    ASSERT_TRUE(p.next());
    // The texts are trimmed because a fixed-width column may return them padded with blanks.
    EXPECT_EQ(p.value(0).toString().trimmed(), "MEIER");
    EXPECT_EQ(p.value(1).toString().trimmed(), "ERASE");
    EXPECT_EQ(p.value(2).toInt(), 4711);
    EXPECT_EQ(p.value(3).toString().trimmed(), QStringLiteral("Kundenzahlung gelöscht"));
    // Exactly one row: the two refused attempts have left no trace in the protocol.
    EXPECT_FALSE(p.next());

    // Without a protocol table the delete still stands.
    db().exec(QStringLiteral("DROP TABLE PROTOKOLL"));
    QStringList logged;
    // A new module is needed because the error callback must be in place when it is built.
    PaymentModuleServices mitLog = services(QString(80, u'0'), &recht6);
    mitLog.logError = [&logged](const QString& m) { logged << m; };
    dm = std::make_unique<TDMOP>(db(), mitLog);
    dm->setFaelligK(QDate(2026, 12, 31));
    dm->OpenKunden();
    ASSERT_TRUE(dm->Tb_ZahlungK.Locate(QStringLiteral("ZA_BELEG"), 4711));
    EXPECT_TRUE(dm->ZahlungLoeschen(dm->Tb_ZahlungK));
    EXPECT_EQ(zahlungen(), 0);
    // The failed protocol entry reaches the error log once. It neither undoes the deletion nor the
    // correction of the document, whose open amount is back at 100.
    EXPECT_EQ(logged.size(), 1);
    EXPECT_DOUBLE_EQ(stand(4711).op, 100);
}

TEST_P(PaymentsModule, RecomputeAndPaymentInformationDeriveTheOpenAmount)
{
    beleg("V", "R", 1, 100);
    beleg("V", "R", 2, 100);
    // Sums written by another program without the rules.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLBETRAG = 25 WHERE BE_NUMMER = 1"));
    dm->Tb_BelegK.Refresh();
    // The recompute starts from the stored sums: 100 gross less 25 paid gives 75, and a remainder
    // means the invoice is not paid.
    dm->OPNeuBerechnen(dm->Tb_BelegK);
    EXPECT_DOUBLE_EQ(stand(1).op, 75);
    EXPECT_FALSE(stand(1).bezahlt);

    // Edited sums: the open amount follows, the paid flag is derived ...
    db::DataSet& b = kundenBeleg(2);
    // The test edits but does not post; BelegZAInfoSpeichern receives the dataset in its edit
    // state and stores it, as the database read by stand shows. Here 97 + 3 covers the 100, so
    // nothing stays open and the flag is set.
    b.Edit();
    b.FieldByName(QStringLiteral("BE_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(97));
    b.FieldByName(QStringLiteral("BE_SKBETRAG")).setAsCurrency(Currency::fromDouble(3));
    dm->BelegZAInfoSpeichern(b);
    EXPECT_DOUBLE_EQ(stand(2).op, 0);
    EXPECT_TRUE(stand(2).bezahlt);
    b.Edit();
    b.FieldByName(QStringLiteral("BE_SKBETRAG")).setAsCurrency(Currency::fromDouble(0));
    dm->BelegZAInfoSpeichern(b);
    // Without the deduction of 3 the same amount is open again, and the flag that had been derived
    // is withdrawn.
    EXPECT_DOUBLE_EQ(stand(2).op, 3);
    EXPECT_FALSE(stand(2).bezahlt);
    // ... unless it was ticked by hand: a remainder written off stays paid.
    b.Edit();
    b.FieldByName(QStringLiteral("BE_ZAHLUNG")).setValue(true);
    dm->BelegZAInfoSpeichern(b);
    EXPECT_DOUBLE_EQ(stand(2).op, 3);
    EXPECT_TRUE(stand(2).bezahlt);
}

TEST_P(PaymentsModule, TheDunningListIsACopyOfTheOpenItems)
{
    beleg("V", "R", 1, 100);
    beleg("V", "R", 2, 50);
    beleg("V", "R", 3, 10);
    // Moved beyond the due limit of 31 December 2026 that the module was opened with.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_FALLDAT = ? WHERE BE_NUMMER = 3"), {QDate(2027, 1, 1)});
    dm->Tb_BelegK.Refresh();
    dm->MahnListeLaden();
    EXPECT_EQ(dm->MD_MAHNUNG.RecordCount(), 2);   // not yet due: not dunned
    // The copy leaves out the serial number of the document.
    EXPECT_FALSE(dm->MD_MAHNUNG.FindField(QStringLiteral("BE_LFDNR")));
    ASSERT_TRUE(dm->MD_MAHNUNG.Locate(QStringLiteral("BE_NUMMER"), 2));
    // Removing a row from the copy means not dunning that item; the document itself must stay in
    // the open items.
    dm->MD_MAHNUNG.Delete();
    EXPECT_EQ(dm->MD_MAHNUNG.RecordCount(), 1);
    EXPECT_TRUE(gelistet(2));
    // The due invoices of a direction up to a day, by due date.
    zahle(1, 100);
    dm->Qy_FAELLIG.setParam(QStringLiteral("KZ"), QStringLiteral("V"));
    dm->Qy_FAELLIG.setParam(QStringLiteral("FAELLIG"), QDate(2026, 6, 30));
    dm->Qy_FAELLIG.Open();
    // Invoice 1 has just been paid and invoice 3 falls due in 2027, after the day asked for, so
    // invoice 2 alone remains.
    EXPECT_EQ(dm->Qy_FAELLIG.RecordCount(), 1);
    EXPECT_EQ(dm->Qy_FAELLIG.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 2);
}

TEST_P(PaymentsModule, PaymentMediaListSupplierPaymentsWithBankDataUnmarked)
{
    // The view is created here because no other test in this suite needs it.
    kh::test::createViews(db(), {QStringLiteral("ZTDRUCK")});
    // The bank record's index 2 matches the ZA_HBANKNR of the payments below. Its three texts must
    // come back as PA_KTO, PA_BLZ and PA_INST.
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_A2, KH_A3) VALUES ('HB', '2', '555', '76050101', 'Sparkasse')"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_KUEZEL, WA_FAKTOR) VALUES (1, 'EUR', 1)"));
    const char* sql = "INSERT INTO ZAHLUNGEN (ZA_ART, ZA_TYP, ZA_ADRESSNR, ZA_BELEG, ZA_BELEGDATUM, ZA_FALLDAT, ZA_DATUM, "
                      "ZA_ZAHLBETRAG, ZA_ZAHLNR, ZA_HBANKNR, ZA_WAEHRUNG, ZA_TEXT) VALUES (?, 'R', 10001, ?, ?, ?, ?, ?, 3, 2, 1, 'T')";
    // Payments 1 and 2 are to be listed. Number 3 is a customer payment, and number 4 has a
    // document date in 2025, before the lower limit set below. Payment 2 is due two days before
    // payment 1, so the order by due date differs from the order of insertion.
    db().exec(QString::fromLatin1(sql), {"L", 1, QDate(2026, 3, 1), QDate(2026, 3, 20), QDate(2026, 3, 10), 80.5});
    db().exec(QString::fromLatin1(sql), {"L", 2, QDate(2026, 3, 1), QDate(2026, 3, 18), QDate(2026, 3, 10), 19.5});
    db().exec(QString::fromLatin1(sql), {"K", 3, QDate(2026, 3, 1), QDate(2026, 3, 18), QDate(2026, 3, 10), 7.0});
    db().exec(QString::fromLatin1(sql), {"L", 4, QDate(2025, 1, 1), QDate(2026, 3, 18), QDate(2026, 3, 10), 1.0});
    dm->ZT.vonAdresse = 10000;
    // The supplier's own number is the upper limit, so the range has to include its end.
    dm->ZT.bisAdresse = 10001;
    dm->ZT.vonBelegdatum = QDate(2026, 1, 1);
    dm->ZT.bisZahldatum = QDate(2026, 3, 31);
    dm->ZTDruckOeffnen();
    db::DataSet& md = dm->MD_ZAHLUNGEN;
    ASSERT_EQ(md.RecordCount(), 2);
    md.First();
    EXPECT_EQ(md.FieldByName(QStringLiteral("ZA_BELEG")).asInteger(), 2);   // by due date
    // The mark must arrive as a real boolean, off for each new list, since it is the field the
    // user ticks.
    EXPECT_EQ(md.FieldByName(QStringLiteral("KZ")).type(), db::FieldType::Boolean);
    EXPECT_FALSE(md.FieldByName(QStringLiteral("KZ")).asBoolean());
    for (auto [feld, wert] : {std::pair{"LI_NAME1", "Obsthof Berg"}, {"LI_IBAN", "DE02600501010000099887"},
                              {"WA_KUEZEL", "EUR"}, {"PA_KTO", "555"}, {"PA_BLZ", "76050101"}, {"PA_INST", "Sparkasse"}})
        EXPECT_EQ(md.FieldByName(QString::fromLatin1(feld)).asString().trimmed(), QString::fromLatin1(wert)) << feld;
    md.Edit();
    md.FieldByName(QStringLiteral("KZ")).setValue(true);
    md.Post();
    // With just the first row ticked, the filter narrows the list from two rows to one.
    dm->ZTDruckNurMarkierte(true);
    EXPECT_EQ(md.RecordCount(), 1);
}

TEST_P(PaymentsModule, PaymentColumnsAreAsWideAsThePartnerColumnsTheyCopy)
{
    // Payment column, the partner or document column whose content it takes, and the table of the
    // latter. The account columns are paired with both sides because customer and supplier
    // payments share one table.
    const struct { const char* za; const char* partner; const char* table; } pairs[] = {
        {"ZA_KTO", "KD_KTO", "KUNDEN"}, {"ZA_BLZ", "KD_BLZ", "KUNDEN"}, {"ZA_INST", "KD_INST", "KUNDEN"},
        {"ZA_KTO", "LI_KTO", "LIEFER"}, {"ZA_BLZ", "LI_BLZ", "LIEFER"}, {"ZA_INST", "LI_INST", "LIEFER"},
        {"ZA_HINWEIS", "BE_NAME1", "BELEG"},
    };
    auto cat = db().catalogue();
    for (const auto& p : pairs) {
        const int za = cat.column(QStringLiteral("ZAHLUNGEN"), QString::fromLatin1(p.za))->length;
        const int partner = cat.column(QString::fromLatin1(p.table), QString::fromLatin1(p.partner))->length;
        EXPECT_EQ(za, partner) << p.za << " " << p.partner;
    }
    // The longest supplier text fits: "BN:" + supplier's number + "/KN:" + our number there.
    const int text = cat.column(QStringLiteral("ZAHLUNGEN"), QStringLiteral("ZA_TEXT"))->length;
    // The 3 and the 4 are the lengths of the two fixed parts, added to the widths of the two
    // numbers placed between them.
    EXPECT_GE(text, 3 + cat.column(QStringLiteral("BELEG"), QStringLiteral("BE_NUMMER_LIEFERANT"))->length + 4
                        + cat.column(QStringLiteral("LIEFER"), QStringLiteral("LI_KDNUMMER"))->length);
    QStringList names;
    for (const db::IndexInfo& i : cat.indexes(QStringLiteral("ZAHLUNGEN")))
        names << i.name + QLatin1Char('=') + i.columns.join(u',');
    // Sorted so that the order in which an engine lists its indexes does not matter.
    names.sort();
    EXPECT_EQ(names, QStringList({"ADRESSBELEG=ZA_ADRESSNR,ZA_BELEG", "ADRESSBELEGTYP=ZA_TYP,ZA_ADRESSNR,ZA_BELEG",
                                  "ADRESSDATUM=ZA_ADRESSNR,ZA_BELEGDATUM", "ADRESSDATUMDESC=ZA_ADRESSNR,ZA_BELEGDATUM",
                                  "IND_ZA_DATUM=ZA_DATUM"}));
}

TEST_P(PaymentsModule, TheSalesDocumentsPaymentsAreItsOwnAndBookTheSameWay)
{
    // The sales module opens more tables than the payments module, so these are added for this
    // test alone.
    kh::test::createTables(db(), {QStringLiteral("BELEGPOS"), QStringLiteral("LIEFERADRESSEN"), QStringLiteral("ARTIKEL"),
                                  QStringLiteral("PARTIE"), QStringLiteral("PFANDART"), QStringLiteral("STEUER"),
                                  QStringLiteral("HAUPTARTIKEL")});
    beleg("V", "R", 4711, 100);
    beleg("V", "G", 4711, 30);   // same number, another type
    beleg("E", "R", 4711, 80);   // the supplier 10001's invoice of that number
    // The supplier invoice is paid at the proposed amount, which is the whole 80, so its open
    // amount ends at 0.
    dm->Tb_BelegL.Locate(QStringLiteral("BE_NUMMER"), 4711);
    dm->NeueZahlung(dm->Tb_ZahlungL, dm->Tb_BelegL, dm->Tb_Liefer);
    dm->ZahlungBuchen(dm->Tb_ZahlungL, dm->Tb_BelegL);
    // Searched by type and number together, because the number alone would also match the invoice.
    // Paying -10 of -30 leaves -20.
    ASSERT_TRUE(dm->Tb_BelegK.Locate(QStringLiteral("BE_BELEGART;BE_NUMMER"), {QStringLiteral("G"), 4711}));
    dm->NeueZahlung(dm->Tb_ZahlungK, dm->Tb_BelegK, dm->Tb_Kunden);
    dm->Tb_ZahlungK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(-10));
    dm->ZahlungBuchen(dm->Tb_ZahlungK, dm->Tb_BelegK);

    SalesModuleServices s;
    // Direction and type in the context point the sales module at outgoing invoices, so of the
    // documents numbered 4711 it opens the invoice over 100.
    s.context = [] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("MEIER");
        c.vkOptionen = QString(80, u'0');
        c.ekOptionen = QString(80, u'0');
        c.richtung = u'V';
        c.belegArt = u'R';
        return c;
    };
    TDMBelegVK vk(db(), s);
    vk.OpenTables();
    ASSERT_TRUE(vk.TB_BelegVK.Locate(QStringLiteral("BE_NUMMER"), 4711));
    // Two payments for number 4711 and address 10001 already exist, one of the supplier and one of
    // the credit note, and neither may show up under this invoice.
    EXPECT_TRUE(vk.Tb_ZahlungVK.IsEmpty());
    // The sales form's payment entry: a customer row, booked by the payments module.
    dm->NeueZahlung(vk.Tb_ZahlungVK, vk.TB_BelegVK, vk.Tb_KdVK);
    EXPECT_EQ(vk.Tb_ZahlungVK.FieldByName(QStringLiteral("ZA_ART")).asString(), "K");
    vk.Tb_ZahlungVK.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(Currency::fromDouble(60));
    dm->ZahlungBuchen(vk.Tb_ZahlungVK, vk.TB_BelegVK);
    EXPECT_EQ(vk.Tb_ZahlungVK.RecordCount(), 1);
    // The invoice drops from 100 to 40, while the two other documents of that number keep the
    // amounts left by their own payments.
    EXPECT_DOUBLE_EQ(stand(4711, "V", "R").op, 40);
    EXPECT_FALSE(stand(4711, "V", "R").bezahlt);
    EXPECT_DOUBLE_EQ(stand(4711, "V", "G").op, -20);
    EXPECT_DOUBLE_EQ(stand(4711, "E", "R").op, 0);
    // The sales module's own dataset must show the new open amount too, without the test
    // refreshing it.
    EXPECT_DOUBLE_EQ(vk.TB_BelegVK.FieldByName(QStringLiteral("BE_OP")).asFloat(), 40);
}

// The parameterised tests above run just through this instantiation.
KH_INSTANTIATE_DB_TEST(PaymentsModule);

} // namespace
