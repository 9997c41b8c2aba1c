// Currencies, tax keys, deposit types, groups and main articles of the
// master-data module.
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/db/Connection.h"
#include "core/tests/app/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace kh;
using kh::db::DataSetState;
using kh::test::ScriptedPrompts;

namespace {

// Gives a test the master-data module on its own tables. stamm is built from *env, so env has to
// exist first and stamm has to go first.
class StammCodes : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it is checked
        // again here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("WAEHRUNG"), QStringLiteral("STEUER"), QStringLiteral("PFANDART"),
                                      QStringLiteral("ADRESSGRUPPEN"), QStringLiteral("WARENGRUPPEN"),
                                      QStringLiteral("HAUPTARTIKEL")});
        kh::test::createDocumentTables(db());
        env = std::make_unique<kh::test::TestUmgebung>(db());
        // Set before TDMSTAMM is built. The goods group and main article tests expect this NL as
        // the default country of a new record.
        env->werte.ursprungsland = QStringLiteral("NL");
        stamm = std::make_unique<TDMSTAMM>(*env);
    }
    void TearDown() override
    {
        // The module's datasets go before the base class tears down. After a skipped set-up stamm
        // is still null and reset does nothing.
        stamm.reset();
        DbEngineTest::TearDown();
    }
    // Asks the database by SQL instead of the dataset under test, so the checks see what was
    // really stored.
    qint64 count(const QString& sql) { return db().selectValue(sql).toLongLong(); }

    // Declared before stamm because members are destroyed in reverse order, which ends stamm while
    // env still exists.
    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
};

// Opening the empty table must store currency 1 by itself, announce it with one message and take
// over its factor and symbol as the home currency.
TEST_P(StammCodes, FreshCurrencyTableCreatesEuroAsHomeCurrency)
{
    ScriptedPrompts prompts;
    // Starts from a value other than 1.0, so the check for 1.0 below proves that Open has replaced
    // it.
    stamm->HauswaehrungFaktor = 1.95583;
    stamm->TB_Waehrung.Open();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("EURO wird als Hauswährung angelegt !")});
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WAEHRUNG")), 1);
    auto rows = db().select(QStringLiteral("SELECT WA_NR, WA_BEZEICHNUNG, WA_KUEZEL, WA_FAKTOR, WA_NK, WA_EUROKZ FROM WAEHRUNG"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 1);
    EXPECT_EQ(rows.value(1).toString().trimmed(), QStringLiteral("Euro"));
    // Compares with the code point U+20AC, which does not depend on the encoding of the source.
    // trimmed() allows for a column that pads its text.
    EXPECT_EQ(rows.value(2).toString().trimmed(), QString(QChar(0x20AC)));
    EXPECT_DOUBLE_EQ(rows.value(3).toDouble(), 1.0);
    EXPECT_EQ(rows.value(4).toInt(), 2);
    EXPECT_TRUE(rows.value(5).toBool());
    EXPECT_DOUBLE_EQ(stamm->HauswaehrungFaktor, 1.0);
    EXPECT_EQ(stamm->HauswaehrungSymbol.trimmed(), QString(QChar(0x20AC)));
    EXPECT_EQ(stamm->recordDefaultsContext().hauswaehrungSymbol.trimmed(), QString(QChar(0x20AC)));

    // The next currency asks first and gets number 2.
    prompts.shown.clear();
    prompts.answers = {PromptNo};
    // Answering No ends Append with Abort, and the same call can be repeated straight away with
    // Yes.
    EXPECT_THROW(stamm->TB_Waehrung.Append(), kh::db::Abort);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Wollen Sie eine neue Währung anlegen ?")});
    prompts.answers = {PromptYes};
    stamm->TB_Waehrung.Append();
    EXPECT_EQ(stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_NR")).asInteger(), 2);
    EXPECT_TRUE(stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_EUROKZ")).asBoolean());
}

// A new key proposes the highest number plus one. A proposal taken meanwhile moves on at Post,
// while a number typed by hand that already exists is refused.
TEST_P(StammCodes, TaxKeysCountOnAndTwoUsersDoNotCollide)
{
    ScriptedPrompts prompts;
    // Answers the questions of Append and Delete with Yes whenever no single answer is queued in
    // answers.
    prompts.defaultAnswer = PromptYes;
    auto& ss = stamm->TB_Steuer;
    ss.Open();
    ss.Append();
    EXPECT_EQ(ss.FieldByName(QStringLiteral("SS_NR")).asInteger(), 1);
    ss.Post();
    ss.Append();
    ss.Post();
    ss.Append();
    ss.Post();
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(SS_NR) FROM STEUER")), 3);

    // After deleting the highest number the next insert takes it again.
    ss.Last();
    prompts.answers = {PromptNo};
    EXPECT_THROW(ss.Delete(), kh::db::Abort);
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("Wollen Sie diesen Steuerschlüssel wirklich löschen ?"));
    // The queued No was used up by the first Delete, so this one gets the default Yes and removes
    // key 3.
    ss.Delete();
    ss.Append();
    // Keys 1 and 2 are left, so the proposal is 3 again. Cancel gives it up unsaved, which keeps 3
    // free for the next part.
    EXPECT_EQ(ss.FieldByName(QStringLiteral("SS_NR")).asInteger(), 3);
    ss.Cancel();

    // Two users propose the same number; the one who saves second gets the next.
    auto second = openSecondConnection();
    kh::test::TestUmgebung env2(*second);
    TDMSTAMM stamm2(env2);
    stamm2.TB_Steuer.Open();
    // Both users append before either one posts, so neither sees the other's record and both start
    // from 3.
    ss.Append();
    stamm2.TB_Steuer.Append();
    EXPECT_EQ(stamm2.TB_Steuer.FieldByName(QStringLiteral("SS_NR")).asInteger(), 3);
    stamm2.TB_Steuer.Post();
    // stamm2 has stored 3 by now, so this Post moves on to 4. With 1 and 2 from before, the table
    // then holds four rows.
    ss.Post();
    EXPECT_EQ(ss.FieldByName(QStringLiteral("SS_NR")).asInteger(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STEUER")), 4);

    // A number typed over an existing one is refused with the fixed text.
    prompts.shown.clear();
    ss.Append();
    ss.FieldByName(QStringLiteral("SS_NR")).setValue(1);
    // Key 1 exists and was set by hand, so Post gives a message and Abort instead of looking for
    // the next free number.
    EXPECT_THROW(ss.Post(), kh::db::Abort);
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("doppelte Steuersatzsnummer !"));
    // The refused record stays open for input, so the number can be corrected.
    EXPECT_EQ(ss.State(), DataSetState::Insert);
}

// Opening the empty table stores type 0, and the stock of a type follows from its bought and sold
// quantities.
TEST_P(StammCodes, DepositTypesStartWithNoDepositAndComputeTheirStock)
{
    ScriptedPrompts prompts;
    auto& pf = stamm->TB_Pfandart;
    pf.Open();
    // Unlike the first currency, the first deposit type is created without a message.
    EXPECT_TRUE(prompts.texts().isEmpty());
    ASSERT_EQ(pf.RecordCount(), 1);
    EXPECT_EQ(pf.FieldByName(QStringLiteral("PF_NUMMER")).asInteger(), 0);
    EXPECT_EQ(pf.FieldByName(QStringLiteral("PF_BEZEICHNUNG")).asString().trimmed(), QStringLiteral("ohne Pfand"));
    EXPECT_TRUE(pf.FieldByName(QStringLiteral("PF_PFANDOK")).asBoolean());

    prompts.answers = {PromptYes};
    pf.Append();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Wollen Sie eine neue Pfandart anlegen ?")});
    EXPECT_EQ(pf.FieldByName(QStringLiteral("PF_NUMMER")).asInteger(), 1);
    EXPECT_EQ(pf.FieldByName(QStringLiteral("PF_SS_VK")).asInteger(), 2);
    pf.FieldByName(QStringLiteral("PF_EKMENGE")).setValue(30);
    pf.FieldByName(QStringLiteral("PF_VKMENGE")).setValue(12.5);
    pf.Post();
    // PF_BESTAND is never set here. It comes from the two quantities: 30 - 12.5 = 17.5.
    EXPECT_DOUBLE_EQ(pf.FieldByName(QStringLiteral("PF_BESTAND")).asFloat(), 17.5);
}

// Covers address groups and goods groups, which both keep a row named <ohne>. It can be neither
// deleted nor renamed for good.
TEST_P(StammCodes, GroupZeroIsAlwaysWithoutAndCannotBeDeleted)
{
    auto& ag = stamm->Tb_AdressGr;
    ag.Open();
    ASSERT_EQ(ag.RecordCount(), 1);
    EXPECT_EQ(ag.FieldByName(QStringLiteral("AG_BEZ")).asString().trimmed(), QStringLiteral("<ohne>"));
    EXPECT_THROW(ag.Delete(), kh::db::Abort);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ADRESSGRUPPEN")), 1);
    // A group without a number is dropped instead of stored.
    ag.Append();
    EXPECT_EQ(ag.FieldByName(QStringLiteral("AG_PLISTE")).asInteger(), 1);
    ag.FieldByName(QStringLiteral("AG_BEZ")).setValue(QStringLiteral("Gastro"));
    // Post returns without an exception although AG_NR was never filled, so only the browse state
    // and the unchanged row count show that nothing was stored.
    ag.Post();
    EXPECT_EQ(ag.State(), DataSetState::Browse);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ADRESSGRUPPEN")), 1);

    auto& wg = stamm->Tb_WarenGr;
    wg.Open();
    wg.Edit();
    wg.FieldByName(QStringLiteral("WG_BEZ")).setValue(QStringLiteral("Obst"));
    // The edit of row 0 is accepted, but Post writes the fixed name back over "Obst".
    wg.Post();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT WG_BEZ FROM WARENGRUPPEN WHERE WG_NR = 0")).toString().trimmed(),
              QStringLiteral("<ohne>"));
    wg.Append();
    EXPECT_EQ(wg.FieldByName(QStringLiteral("WG_URL")).asString().trimmed(), QStringLiteral("NL"));
    wg.Cancel();
}

// Follows one main article through defaults, saving, copying and blocking. Kind K overrides the
// stock flag when the record is posted.
TEST_P(StammCodes, MainArticleOfKindKIsNeverAStockArticle)
{
    auto& ha = stamm->TB_Hauptartikel;
    ha.Open();
    ha.Append();
    // A new record starts as a stock article, so the false read back below can only come from
    // posting it with kind K.
    EXPECT_TRUE(ha.FieldByName(QStringLiteral("HA_LAGER")).asBoolean());
    EXPECT_EQ(ha.FieldByName(QStringLiteral("HA_VERSLAND")).asString().trimmed(), QStringLiteral("NL"));
    ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).setValue(QStringLiteral("FRACHT"));
    ha.FieldByName(QStringLiteral("HA_ART")).setValue(QStringLiteral("K"));
    // The outer blanks are deliberate. The stored text is compared without trimmed(), so Post
    // itself has to remove them.
    ha.FieldByName(QStringLiteral("HA_BEZEICHNUNG")).setValue(QStringLiteral("  Frachtkosten  "));
    ha.Post();
    auto rows = db().select(QStringLiteral("SELECT HA_LAGER, HA_BEZEICHNUNG FROM HAUPTARTIKEL"));
    ASSERT_TRUE(rows.next());
    EXPECT_FALSE(rows.value(0).toBool());
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("Frachtkosten"));

    // Copying a main article under a new number copies every column.
    const QVariantList saved = TDMSTAMM::DatensatzSpeichern(ha);
    // The values were saved before this Append because it moves the dataset to a new, empty
    // record.
    ha.Append();
    TDMSTAMM::DatensatzLaden(ha, saved);
    // Has to follow DatensatzLaden, which also brings back the old number FRACHT.
    ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).setValue(QStringLiteral("FRACHT2"));
    ha.Post();
    // PostgreSQL does not compare a boolean column with an integer, so the literal depends on the
    // engine. Original and copy make 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_ART = 'K' AND HA_LAGER = ")
                    + (isPostgres() ? QStringLiteral("false") : QStringLiteral("0"))),
              2);

    // A blocked article disappears while the table is filtered.
    ha.Edit();
    ha.FieldByName(QStringLiteral("HA_SPERRE")).setValue(true);
    ha.Post();
    ha.setFiltered(true);
    // Whichever of the two articles was blocked, one remains visible.
    EXPECT_EQ(ha.RecordCount(), 1);
    ha.Close();
    // Close also switches the filter off, so the next Open does not start by hiding blocked
    // articles.
    EXPECT_FALSE(ha.Filtered());
}

TEST_P(StammCodes, AMainArticleWithoutNumberIsRefusedAndStaysInEdit)
{
    // Typing into an empty table starts a record; without a number it must not be stored.
    ScriptedPrompts prompts;
    auto& ha = stamm->TB_Hauptartikel;
    ha.Open();
    // The null string stands for a field never touched, the second value for one holding only
    // blanks. Both must count as no number.
    for (const QString& number : {QString(), QStringLiteral("   ")}) {
        ha.Append();
        if (!number.isNull())
            ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).setValue(number);
        ha.FieldByName(QStringLiteral("HA_BEZEICHNUNG")).setValue(QStringLiteral("Apfel Elstar"));
        // The type of the exception is left open. What the user gets to read is checked through
        // the prompts below.
        EXPECT_ANY_THROW(ha.Post());
        EXPECT_EQ(ha.State(), DataSetState::Insert);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")), 0);
        // Must stop the test here, because last() may not be called on an empty list.
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral("Keine Artikelnummer eingegeben !")))
            << prompts.shown.last().text.toStdString();
        // Leaves the refused record, so the next round begins with a fresh Append.
        ha.Cancel();
    }
    // With its number the same record goes through.
    ha.Append();
    ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).setValue(QStringLiteral("APF1"));
    ha.Post();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'APF1'")), 1);
}

// Waehrungzuordnen copies symbol, factor, euro flag and decimals from the current currency row
// into a header that is being edited.
TEST_P(StammCodes, CurrencyOfTheHeaderComesFromTheCurrentCurrencyRow)
{
    ScriptedPrompts prompts;
    prompts.defaultAnswer = PromptYes;
    stamm->TB_Waehrung.Open();
    stamm->TB_Waehrung.Append();
    // All four values differ from those of the Euro row (factor 1, euro flag set, 2 decimals), so
    // a header filled from the wrong row would be noticed.
    stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_KUEZEL")).setValue(QStringLiteral("CHF"));
    stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_FAKTOR")).setValue(0.95);
    stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_EUROKZ")).setValue(false);
    stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_NK")).setValue(3);
    stamm->TB_Waehrung.Post();

    kh::db::Table be(db(), QStringLiteral("BELEG"));
    be.Open();
    be.Append();
    stamm->Waehrungzuordnen(be);
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_WAEHRBEZ")).asString(), QStringLiteral("CHF"));
    EXPECT_DOUBLE_EQ(be.FieldByName(QStringLiteral("BE_WAEHRFAKT")).asFloat(), 0.95);
    EXPECT_FALSE(be.FieldByName(QStringLiteral("BE_WAEHREURO")).asBoolean());
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_WAEHRNK")).asInteger(), 3);
    be.Post();
    // A header in browse state is left alone.
    stamm->TB_Waehrung.First();
    // The current currency is now the first row, but the posted header must keep CHF.
    stamm->Waehrungzuordnen(be);
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_WAEHRBEZ")).asString(), QStringLiteral("CHF"));
}

// The limit itself is refused, and so are zero and negative factors. A factor left empty is
// allowed.
TEST_P(StammCodes, ACurrencyFactorAtOrBelowHalfAMillionthIsRefused)
{
    ScriptedPrompts prompts;
    prompts.defaultAnswer = PromptYes;
    stamm->TB_Waehrung.Open();
    // 0.0000005 lies exactly on the limit and 0.0000006 just above it, which pins the comparison
    // to "greater than".
    const struct
    {
        QVariant faktor;
        bool accepted;
    } cases[] = {{0.0000005, false}, {0.0, false}, {-2.0, false}, {0.0000006, true}, {1.95583, true}, {QVariant(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faktor.toString().toStdString());
        stamm->TB_Waehrung.Append();
        stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_FAKTOR")).setValue(c.faktor);
        // Cleared only after Append, whose own question would otherwise appear among the texts
        // checked below.
        prompts.shown.clear();
        if (c.accepted) {
            stamm->TB_Waehrung.Post();
            EXPECT_TRUE(prompts.texts().isEmpty());
        } else {
            EXPECT_THROW(stamm->TB_Waehrung.Post(), kh::db::Abort);
            EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Der Währungsfaktor muss größer als 0,0000005 sein !")});
            EXPECT_TRUE(stamm->TB_Waehrung.isEditing());
            // A refused Post leaves the record in edit, so it is dropped before the next round
            // appends.
            stamm->TB_Waehrung.Cancel();
        }
    }
    // The Euro row created by Open plus the three accepted cases 0.0000006, 1.95583 and empty make
    // 4.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WAEHRUNG")), 4);
}

// Posting a price row stamps user and time, and the bits of the filter choose the price lists
// shown.
TEST_P(StammCodes, PriceRowsCarryTheUserAndFollowTheListFilter)
{
    kh::test::createTables(db(), {QStringLiteral("PREISE")});
    for (int liste : {1, 2, 3})
        db().exec(QStringLiteral("INSERT INTO PREISE (ARTIKELNR, LISTE, ADRESSNR, PREIS) VALUES ('APFEL', ?, 0, 1)"), {liste});
    db().exec(QStringLiteral("INSERT INTO PREISE (ARTIKELNR, LISTE, ADRESSNR, PREIS) VALUES ('APFEL', 1, 10001, 1)"));
    auto& q = stamm->Qy_Preise;
    q.Open();
    // Four rows are stored, but the one for address 10001 does not belong to this query.
    EXPECT_EQ(q.RecordCount(), 3);
    std::bitset<256> listen;
    // The bit position is the list number, so bits 1 and 3 hide list 2 and leave two rows.
    listen.set(1);
    listen.set(3);
    stamm->setPreislistenFilter(listen);
    EXPECT_EQ(q.RecordCount(), 2);
    q.First();
    q.Edit();
    q.FieldByName(QStringLiteral("PREIS")).setValue(2.5);
    // One second of tolerance on both sides allows for a column that stores no fractions of a
    // second.
    const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
    q.Post();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT USERID FROM PREISE WHERE LISTE = 1 AND ADRESSNR = 0")).toString().trimmed(),
              QStringLiteral("TESTER"));
    // The time of the change, as stored.
    q.Refresh();
    // Finds the edited row again after the refresh. List 1 occurs only once in this query.
    ASSERT_TRUE(q.Locate(QStringLiteral("LISTE"), 1));
    const QDateTime geaendert = q.FieldByName(QStringLiteral("AENDDATUM")).asDateTime();
    EXPECT_TRUE(geaendert.isValid());
    EXPECT_GE(geaendert, vorher);
    EXPECT_LE(geaendert, QDateTime::currentDateTime().addSecs(1));
    // No bit set means no restriction, not an empty result, so all three rows return.
    stamm->setPreislistenFilter({});
    EXPECT_EQ(q.RecordCount(), 3);
    // Switched on explicitly, so the check after Close shows that Close turned it off.
    q.setFiltered(true);
    q.Close();
    EXPECT_FALSE(q.Filtered());
}

// TEST_P only defines the test bodies. They run with the parameters supplied here.
KH_INSTANTIATE_DB_TEST(StammCodes);

} // namespace
