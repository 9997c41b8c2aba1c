// Customers and suppliers of the master-data module: numbers, follow-up
// records, checks, delete guards and two users at once.
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/app/NumberProcedures.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Tests how TDMSTAMM handles customers and suppliers by appending, editing, posting and deleting
// through its data sets and then reading the tables with plain SQL. The function options builds
// the 100-character switch string in which option n is the character at n - 1. SetUp places it in
// the environment's shared values, where a test can replace it to change what happens on saving.
// Number ranges are seeded as well, so new records get predictable numbers. Tests with two users
// give the second one a connection, an environment and a TDMSTAMM of its own.
QString options(std::initializer_list<int> on)
{
    QString s(100, u'0');
    // Numbers must lie between 1 and 100. For {1, 2} the result is "11" followed by 98 zeros.
    for (int n : on)
        s[n - 1] = u'1';
    return s;
}

// Each test creates its own ScriptedPrompts, since the data sets ask questions and show messages
// while they work.
class StammAdressen : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto& registry = kh::db::ProcedureRegistry::global();
        // The registry is global and outlives a single test, while SetUp runs for each one, so the
        // procedures are registered only the first time.
        if (!registry.contains(QStringLiteral("GET_NUMMER")))
            kh::registerNumberProcedures(registry);
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"),
                                      QStringLiteral("ANSPRECHPARTNER"), QStringLiteral("LIEFERADRESSEN"),
                                      QStringLiteral("NUMMERNNEU"), QStringLiteral("HAUPTARTIKEL")});
        kh::test::createDocumentTables(db());
        // LFD is the last number given out, so the first customer gets 10001 and not 10000. The
        // supplier range below starts at 70000 and does not overlap with this one, which lets an
        // address number alone tell the two kinds apart.
        db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('K', ' ', 10000, 69999, 10000)"));
        db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES ('L', ' ', 70000, 99999, 70000)"));
        env = std::make_unique<kh::test::TestUmgebung>(db());
        // Switches on the two general options that govern the contact and the delivery address of
        // a new customer.
        env->werte.stOptionen = options({1, 2});
        stamm = std::make_unique<TDMSTAMM>(*env);
    }
    void TearDown() override
    {
        // The module has to go before the base class tears down the database its tables are open
        // on.
        stamm.reset();
        DbEngineTest::TearDown();
    }

    // Returns the first value of any query as a number; the first test also uses it to read LFD,
    // which is no count.
    qint64 count(const QString& sql) { return db().selectValue(sql).toLongLong(); }

    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
};

TEST_P(StammAdressen, NewCustomerAsksDrawsFromRangeKAndGetsContactAndDeliveryAddressOnce)
{
    ScriptedPrompts prompts;
    auto& kd = stamm->TB_Kunden;
    kd.Open();
    stamm->TB_AnspKunde.Open();

    // The question comes before the number is drawn. Answering no must therefore leave no gap:
    // nothing drawn, LFD still 10000, and the table back in browse state.
    prompts.answers = {PromptNo};
    EXPECT_THROW(kd.Append(), kh::db::Abort);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Neuen Kunden anlegen?")});
    EXPECT_EQ(env->gezogen, 0);
    EXPECT_EQ(kd.State(), kh::db::DataSetState::Browse);
    EXPECT_EQ(count(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'K'")), 10000);

    prompts.answers = {PromptYes};
    kd.Append();
    EXPECT_EQ(kd.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 10001);
    EXPECT_EQ(kd.FieldByName(QStringLiteral("KD_LCODE")).asString(), QStringLiteral("0049")); // defaults applied
    // All the parts that the follow-up records need are filled in: name, street, postcode and town
    // for the delivery address, area code and fax for the contact.
    for (const auto& [f, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"KD_SUCHNAME", "MUELLER"}, {"KD_NAME1", "Gemüse Müller"}, {"KD_STRASSE", "Marktweg 1"},
             {"KD_PLZ", "90402"}, {"KD_ORT", "Nürnberg"}, {"KD_ACODE", "0911"}, {"KD_FAX", "123456"}})
        kd.FieldByName(QString::fromLatin1(f)).setValue(QString::fromUtf8(v));
    kd.Post();

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER WHERE AP_ADRNR = 10001 AND AP_NAME = 'Zentrale'")), 1);
    // The contact's fax number is put together from the customer's area code and number, joined by
    // a hyphen.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AP_FAX FROM ANSPRECHPARTNER WHERE AP_ADRNR = 10001")).toString(),
              QStringLiteral("0911-123456"));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT LA_ORT FROM LIEFERADRESSEN WHERE LA_KDNR = 10001")).toString(),
              QStringLiteral("Nürnberg"));

    // Saving again adds nothing.
    kd.Edit();
    // Changes an existing customer with both options still on, so the counts of 1 below show that
    // follow-up records belong to the first save only.
    kd.FieldByName(QStringLiteral("KD_NAME2")).setValue(QStringLiteral("Filiale"));
    kd.Post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIEFERADRESSEN")), 1);
}

TEST_P(StammAdressen, FollowUpRecordsDependOnOptionsAndCompleteAddress)
{
    ScriptedPrompts prompts;
    // Answers every question with yes, as this test is about what is saved and not about the
    // questions.
    prompts.defaultAnswer = PromptYes;
    auto& kd = stamm->TB_Kunden;
    kd.Open();
    // No street: no delivery address; no fax: the contact has none.
    kd.Append();
    kd.FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("Ohne Strasse"));
    kd.FieldByName(QStringLiteral("KD_PLZ")).setValue(QStringLiteral("1"));
    kd.FieldByName(QStringLiteral("KD_ORT")).setValue(QStringLiteral("X"));
    // An area code without a fax number must give a null AP_FAX and not a lone "0911-".
    kd.FieldByName(QStringLiteral("KD_ACODE")).setValue(QStringLiteral("0911"));
    kd.Post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIEFERADRESSEN")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER WHERE AP_FAX IS NULL")), 1);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KD_BUTTON FROM KUNDEN")).toString(), QStringLiteral("0000000000"));

    // Without general options 1 and 2 a customer gets neither.
    env->werte.stOptionen = options({});
    kd.Append();
    // This address is complete, so only the missing options can explain why no record is added.
    // The one contact counted below belongs to the first customer.
    kd.FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("A"));
    kd.FieldByName(QStringLiteral("KD_STRASSE")).setValue(QStringLiteral("B"));
    kd.FieldByName(QStringLiteral("KD_PLZ")).setValue(QStringLiteral("C"));
    kd.FieldByName(QStringLiteral("KD_ORT")).setValue(QStringLiteral("D"));
    kd.Post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIEFERADRESSEN")), 0);

    // Suppliers always get their contact, without fax.
    auto& li = stamm->TB_Liefer;
    li.Open();
    li.Append();
    // The general options are still empty here, and the number comes from the supplier range:
    // 70000 was the last one, so 70001 follows.
    EXPECT_EQ(li.FieldByName(QStringLiteral("LI_NUMMER")).asInteger(), 70001);
    li.FieldByName(QStringLiteral("LI_NAME1")).setValue(QStringLiteral("Erzeuger"));
    // Removes the questions asked so far, so that the list holds only the message from the failed
    // save.
    prompts.shown.clear();
    // An incomplete supplier stays in insert state after the message.
    EXPECT_THROW(li.Post(), kh::db::Abort);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Eingaben unvollständig !")});
    EXPECT_EQ(li.State(), kh::db::DataSetState::Insert);
    // The record survived the refusal with its number and name; adding the search name is enough
    // for the same record to be saved.
    li.FieldByName(QStringLiteral("LI_SUCHNAME")).setValue(QStringLiteral("ERZ"));
    li.Post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER WHERE AP_ADRNR = 70001 AND AP_NAME = 'Zentrale'")), 1);
}

TEST_P(StammAdressen, DuplicateNumberShowsFixedTextOtherFailuresTheDatabaseText)
{
    ScriptedPrompts prompts;
    prompts.defaultAnswer = PromptYes;
    // Inserted past the module, so LFD still says 10000 although 10001 is taken.
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (10001)"));
    // The range was set back below a number in use: the number procedure skips it,
    // so force a collision by typing the number over.
    auto& kd = stamm->TB_Kunden;
    kd.Open();
    kd.Append();
    kd.FieldByName(QStringLiteral("KD_NUMMER")).setValue(10001);
    EXPECT_THROW(kd.Post(), kh::db::Abort);
    // Only the last text is compared, because the question about the new customer was recorded
    // before it.
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("doppelte Kundennummer !"));
    // Still inserting, so the user can correct the number without typing the rest again.
    EXPECT_EQ(kd.State(), kh::db::DataSetState::Insert);
    kd.Cancel();

    // A failure that is no duplicate keeps the database's own text.
    kd.Close();
    // Each engine gets a rule that refuses a negative discount in its own way, a check constraint
    // or a trigger. The rule has nothing to do with the key, so the failure must not be reported
    // as a duplicate.
    if (isPostgres())
        db().exec(QStringLiteral("ALTER TABLE KUNDEN ADD CONSTRAINT KD_RABATT_POSITIV CHECK (KD_RABATT >= 0)"));
    else
        db().execScript(QStringLiteral("CREATE TRIGGER KD_RABATT_POSITIV BEFORE INSERT ON KUNDEN "
                                       "WHEN NEW.KD_RABATT < 0 BEGIN SELECT RAISE(ABORT, 'Rabatt negativ'); END"));
    kd.Open();
    kd.Append();
    kd.FieldByName(QStringLiteral("KD_RABATT")).setValue(-5);
    // Cleared after Append, so the question is gone and exactly one text, the error message, must
    // follow.
    prompts.shown.clear();
    EXPECT_THROW(kd.Post(), kh::db::Abort);
    ASSERT_EQ(prompts.texts().size(), 1);
    // The wording depends on the engine, so the test only demands that it is there and differs
    // from the text for duplicates.
    EXPECT_NE(prompts.texts().first(), QStringLiteral("doppelte Kundennummer !"));
    EXPECT_FALSE(prompts.texts().first().isEmpty());
    // Just the row inserted by hand at the start; neither failed save left anything behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 1);
}

TEST_P(StammAdressen, DeleteGuardsCountDocumentsOfBothDirections)
{
    // One row for each direction: a line with "V" for the article and a header with "E" for the
    // address.
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_HAUPTARTIKEL) VALUES ('V', 'APFEL')"));
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_ADRESSNR) VALUES ('E', 'L', 10001)"));
    // The checks return true when deleting is allowed: APFEL appears on a document line and is
    // refused, BIRNE does not and is free.
    EXPECT_FALSE(stamm->CHeckHA(QStringLiteral("APFEL")));
    EXPECT_TRUE(stamm->CHeckHA(QStringLiteral("BIRNE")));
    // Only a supplier's purchase document carries 10001: the customer 10001 is guarded all the same.
    EXPECT_FALSE(stamm->CHeckAdresse(10001));
    EXPECT_TRUE(stamm->CHeckAdresse(10002));
    // The check closes its query when it is done, so the next call starts from a closed one.
    EXPECT_FALSE(stamm->Qy_CHKHA.Active());

    // The windows' delete: refused without a question while documents refer to the row.
    ScriptedPrompts prompts;
    prompts.defaultAnswer = PromptYes;
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (10001)"));
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (10002)"));
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER) VALUES ('APFEL')"));
    // After opening, the current rows are customer 10001 and article APFEL, both of which
    // documents refer to. The delete methods work on the current row and take no number.
    stamm->TB_Kunden.Open();
    stamm->TB_Hauptartikel.Open();
    EXPECT_FALSE(stamm->KundeLoeschen());
    EXPECT_FALSE(stamm->HauptartikelLoeschen());
    // Two equal entries, one for each refused delete. No question is among them, so the check runs
    // before the user is asked.
    EXPECT_EQ(prompts.texts(), QStringList(2, QStringLiteral("Löschen nicht möglich - Belegpositionen vorhanden !")));
    // Two customers and one article make 3, so neither refusal removed a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")) + count(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")), 3);
    // Moves on to customer 10002, who has no documents; now the question is asked and the row is
    // deleted.
    stamm->TB_Kunden.Next();
    prompts.shown.clear();
    EXPECT_TRUE(stamm->KundeLoeschen());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Kunden wirklich löschen ?")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 1);

    // A guard that cannot ask the database says so with its tag.
    db().exec(QStringLiteral("DROP TABLE BELEG"));
    try {
        stamm->CHeckAdresse(1);
        // Reached only when nothing was thrown; FAIL records the failure and returns, so the
        // handler below is not involved.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("STD-(2)")));
    }
    // The query must not stay open after an error either.
    EXPECT_FALSE(stamm->Qy_ChkADRESSE.Active());
}

TEST_P(StammAdressen, TwoUsersSavingNewCustomersGetDifferentNumbers)
{
    ScriptedPrompts prompts;
    prompts.defaultAnswer = PromptYes;
    auto second = openSecondConnection();
    kh::test::TestUmgebung env2(*second);
    // The second environment has its own values, so the options are copied; otherwise the second
    // customer would get no contact and the last count would be 1.
    env2.werte.stOptionen = env->werte.stOptionen;
    TDMSTAMM stamm2(env2);

    auto& a = stamm->TB_Kunden;
    auto& b = stamm2.TB_Kunden;
    a.Open();
    b.Open();
    // Both records are begun before either is saved, the situation in which two users could end up
    // with the same number.
    a.Append();
    b.Append();
    a.FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("A"));
    b.FieldByName(QStringLiteral("KD_NAME1")).setValue(QStringLiteral("B"));
    // Saved in the reverse order of their start, so the numbers must be distinct whichever user
    // finishes first.
    b.Post();
    a.Post();
    EXPECT_NE(a.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), b.FieldByName(QStringLiteral("KD_NUMMER")).asInteger());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT KD_NUMMER) FROM KUNDEN")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER")), 2);
}

TEST_P(StammAdressen, CustomerLockedByAnotherUserAndNotesAndDepositNames)
{
    ScriptedPrompts prompts;
    kh::test::createTables(db(), {QStringLiteral("NOTIZEN"), QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART")});
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (10001)"));
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG) VALUES (4, 'Euro-Kiste')"));
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('K', 'P', 10001, '4')"));
    // AA_HARTNR is a text column. '4' matches deposit type 4, while 'X' is no number at all and
    // must not make the query fail.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('K', 'P', 10001, 'X')"));

    auto second = openSecondConnection();
    kh::test::TestUmgebung env2(*second);
    TDMSTAMM stamm2(env2);
    stamm->TB_Kunden.Open();
    stamm2.TB_Kunden.Open();
    // Starting to edit takes the lock, before anything is changed or saved. The second user is
    // refused at Edit already and stays in browse state.
    stamm->TB_Kunden.Edit();
    EXPECT_THROW(stamm2.TB_Kunden.Edit(), kh::db::Abort);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Datensatz wird gerade von einem anderen User bearbeitet")});
    EXPECT_EQ(stamm2.TB_Kunden.State(), kh::db::DataSetState::Browse);
    // Ends the first user's edit and with it the hold on the customer's row.
    stamm->TB_Kunden.Cancel();

    // A note carries who wrote it and when.
    env->benutzer = QStringLiteral("HUBER");
    stamm->Tb_KDNotiz.Open();
    stamm->Tb_KDNotiz.Append();
    // Filled in by Append from the customer who is current in TB_Kunden, which is why that table
    // must be open and on the right row.
    EXPECT_EQ(stamm->Tb_KDNotiz.FieldByName(QStringLiteral("NO_REFERENZ")).asInteger(), 10001);
    stamm->Tb_KDNotiz.FieldByName(QStringLiteral("NO_BETREFF")).setValue(QStringLiteral("Anruf"));
    stamm->Tb_KDNotiz.Post();
    auto note = db().select(QStringLiteral("SELECT NO_USER, NO_USERID, NO_AENDAT FROM NOTIZEN"));
    ASSERT_TRUE(note.next());
    EXPECT_EQ(note.value(0).toString().trimmed(), QStringLiteral("HUBER"));
    EXPECT_EQ(note.value(1).toString().trimmed(), QStringLiteral("HUBER"));
    EXPECT_FALSE(note.value(2).isNull());

    // The customer's deposit accounts show the deposit type's name; an odd number shows none.
    stamm->Qy_KDPfand.Open();
    ASSERT_EQ(stamm->Qy_KDPfand.RecordCount(), 2);
    QStringList names;
    for (stamm->Qy_KDPfand.First(); !stamm->Qy_KDPfand.Eof(); stamm->Qy_KDPfand.Next())
        names << stamm->Qy_KDPfand.FieldByName(QStringLiteral("BEZEICHNUNG")).asString().trimmed();
    // Sorted because the order of the two rows is not part of the test; the empty name comes
    // first. Both rows must appear, so an unmatched number may not drop its row from the list.
    names.sort();
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("Euro-Kiste")}));
}

KH_INSTANTIATE_DB_TEST(StammAdressen);

} // namespace
