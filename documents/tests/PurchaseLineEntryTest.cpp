// Typing a purchase line column by column: the arithmetic when a column is
// left, where the cursor goes next, the new article, deposit and text lines
// with price finding and tax keys, and finishing a line.
#include "documents/PurchaseLineEntry.h"
#include "documents/tests/ProcedureFixture.h"

#include "core/db/MemTable.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::DataSet;
using kh::db::FieldType;
using kh::db::MemTable;
using kh::db::Table;

namespace {

// ---- columns ------------------------------------------------------------------------------

DocumentRulesContext withOptions(const std::vector<int>& on)
{
    // Builds a context with 40 purchase options switched off and the listed ones on. Options count
    // from 1 and the string from 0, so option 11 is the character at index 10; numbers have to lie
    // between 1 and 40.
    DocumentRulesContext ctx;
    ctx.ekOptionen = QString(40, u'0');
    for (int n : on)
        ctx.ekOptionen[n - 1] = u'1';
    return ctx;
}

// Compares the two extremes. Without options the five optional columns are hidden and the total
// column shows BP_GESAMT; with the listed options they appear, and the same column changes both
// its field and its title.
TEST(PurchaseLineColumns, OptionsShowTheOptionalColumnsAndOption11ShowsTheGoodsValue)
{
    const DocumentRulesContext none = withOptions({});
    for (int c : {EKSpalte::Art, EKSpalte::Provision, EKSpalte::PfandNr, EKSpalte::Rabatt, EKSpalte::EKPreis})
        EXPECT_FALSE(ekGridSpalte(c, none).shown) << c;
    EXPECT_EQ(ekGridSpalte(EKSpalte::Gesamt, none).field, "BP_GESAMT");
    EXPECT_EQ(ekGridSpalte(EKSpalte::Gesamt, none).title, "Gesamt");
    EXPECT_FALSE(ekSpalteUebersprungen(EKSpalte::ULand, none));

    const DocumentRulesContext all = withOptions({10, 11, 12, 18, 7, 28, 21});
    for (int c : {EKSpalte::Art, EKSpalte::Provision, EKSpalte::PfandNr, EKSpalte::Rabatt, EKSpalte::EKPreis})
        EXPECT_TRUE(ekGridSpalte(c, all).shown) << c;
    EXPECT_EQ(ekGridSpalte(EKSpalte::Gesamt, all).field, "BP_WARENWERT");
    EXPECT_EQ(ekGridSpalte(EKSpalte::Gesamt, all).title, "Warenwert");
    // The way back from field to column depends on the options too, since BP_WARENWERT belongs to
    // the total column under option 11. Case doesn't matter, and a field without a column gives
    // -1.
    EXPECT_EQ(ekSpalteVonFeld("bp_warenwert", all), EKSpalte::Gesamt);
    EXPECT_EQ(ekSpalteVonFeld("BP_GEWICHT", all), -1);
    EXPECT_TRUE(ekSpalteUebersprungen(EKSpalte::ULand, all));
    // The sales price column keeps its title over BP_EKPREIS.
    EXPECT_EQ(ekGridSpalte(EKSpalte::EKPreis, all).field, "BP_EKPREIS");
    EXPECT_EQ(ekGridSpalte(EKSpalte::EKPreis, all).title, "VK-Preis");
    EXPECT_EQ(ekSpaltenStatus(EKSpalte::Kolli), "Menge in Kartons eingeben");
    // A column without a hint gives an empty text and not a leftover one.
    EXPECT_EQ(ekSpaltenStatus(EKSpalte::Rabatt), "");
}

// ---- arithmetic on a plain line --------------------------------------------------------------

struct ArithmeticCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::vector<int> options;
    int column;
    double kolli, stKg, gewicht, masse;
    int preisart;
    double menge, masseAfter, stKgAfter;
    const char* next;
};

// A header and a line in memory tables, for rules that need no database. The line has just the
// fields the arithmetic reads and writes, without article, tax or text fields, so this fixture
// suits the calculating columns and not the line kind, which looks up an article.
class PlainLine : public ::testing::TestWithParam<ArithmeticCase>
{
protected:
    void SetUp() override
    {
        kopf.addField("BE_BELEGART", FieldType::String, 1);
        kopf.addField("BE_ADRESSNR", FieldType::Integer);
        // The fields are declared before the table is opened; the header then gets its one row, a
        // delivery of type "L".
        kopf.Open();
        kopf.Append();
        kopf.FieldByName("BE_BELEGART").setValue("L");
        kopf.Post();
        for (const char* name : {"BP_KART_ANZAHL", "BP_ST_KG", "BP_GEWICHT", "BP_MASSE", "BP_MENGE"})
            pos.addField(name, FieldType::Float);
        pos.addField("BP_PREISART", FieldType::Integer);
        pos.addField("BP_POSART", FieldType::String, 1);
        // Opened without a row. Each test appends its own line and so decides whether it is new or
        // stored.
        pos.Open();
    }
    MemTable kopf, pos;
};

TEST_P(PlainLine, LeavingAColumnComputesAndChoosesTheNextColumn)
{
    const ArithmeticCase& c = GetParam();
    pos.Append();
    pos.FieldByName("BP_POSART").setValue("A");
    pos.FieldByName("BP_KART_ANZAHL").setValue(c.kolli);
    pos.FieldByName("BP_ST_KG").setValue(c.stKg);
    pos.FieldByName("BP_GEWICHT").setValue(c.gewicht);
    pos.FieldByName("BP_MASSE").setValue(c.masse);
    // An impossible quantity as a marker: if it is still there afterwards, leaving the column
    // computed none.
    pos.FieldByName("BP_MENGE").setValue(-1.0);
    pos.FieldByName("BP_PREISART").setValue(c.preisart);
    const DocumentRulesContext ctx = withOptions(c.options);
    // Header and line are the only tables passed, and there are no services, because no search or
    // post happens in these columns. The context is handed over as a function holding its own
    // copy.
    PurchaseLineEntry entry({&kopf, &pos}, [ctx] { return ctx; }, {});
    // False means the column was left without Enter; the next column is named all the same.
    const EKSpaltenSchritt step = entry.leaveColumn(c.column, false);
    EXPECT_DOUBLE_EQ(pos.FieldByName("BP_MENGE").asFloat(), c.menge);
    EXPECT_DOUBLE_EQ(pos.FieldByName("BP_MASSE").asFloat(), c.masseAfter);
    EXPECT_DOUBLE_EQ(pos.FieldByName("BP_ST_KG").asFloat(), c.stKgAfter);
    EXPECT_EQ(step.naechstesFeld, QString::fromLatin1(c.next));
    EXPECT_FALSE(step.neueZeile);
}

// Half colli go to the even number: 2.5 counts as 2 and 3.5 as 4, so with 10 pieces the quantities
// are 20 and 40, but the weights 25 and 35. With a unit weight of 1.2 the weight is 2.5 x 1.2 = 3.
// Going back from 101 kg over 4 colli gives 25.25, and 10 over 3 is cut to four decimals, 3.3333.
// The jump rows show the order of precedence after the colli: option 20, then 17, then 18, then
// the price; missing pieces come before option 20.
INSTANTIATE_TEST_SUITE_P(
    Columns, PlainLine,
    ::testing::Values(
        // Colli are whole packages, halves to even; the weight keeps the half colli.
        ArithmeticCase{"ColliHalfDown", {}, EKSpalte::Kolli, 2.5, 10, 0, 0, 0, 20, 25, 10, "BP_EINZELPREIS"},
        ArithmeticCase{"ColliHalfUp", {}, EKSpalte::Kolli, 3.5, 10, 0, 0, 0, 40, 35, 10, "BP_EINZELPREIS"},
        ArithmeticCase{"ColliUnitWeight", {}, EKSpalte::Kolli, 2.5, 10, 1.2, 0, 0, 20, 3, 10, "BP_EINZELPREIS"},
        ArithmeticCase{"ColliRoundsQuantity", {}, EKSpalte::Kolli, 3, 0.3333, 0, 0, 0, 1, 0.9999, 0.3333,
                       "BP_EINZELPREIS"},
        ArithmeticCase{"ColliWithoutPieces", {20}, EKSpalte::Kolli, 4, 0, 0, 7, 0, -1, 7, 0, "BP_ST_KG"},
        ArithmeticCase{"ColliToWeight", {20, 17, 18}, EKSpalte::Kolli, 1, 5, 0, 0, 0, 5, 5, 5, "BP_GEWICHT"},
        ArithmeticCase{"ColliToPieces", {17, 18}, EKSpalte::Kolli, 1, 5, 0, 0, 0, 5, 5, 5, "BP_ST_KG"},
        ArithmeticCase{"ColliToCommission", {18}, EKSpalte::Kolli, 1, 5, 0, 0, 0, 5, 5, 5, "BP_PROVISION"},
        // Pieces: the quantity is not rounded, the weight stays.
        ArithmeticCase{"Pieces", {}, EKSpalte::StKg, 2.5, 3.333, 0, 8, 0, 6.666, 8, 3.333, "BP_EINZELPREIS"},
        ArithmeticCase{"PiecesToWeight", {20, 18}, EKSpalte::StKg, 1, 2, 0, 0, 0, 2, 0, 2, "BP_GEWICHT"},
        ArithmeticCase{"PiecesToCommission", {18}, EKSpalte::StKg, 1, 2, 0, 0, 0, 2, 0, 2, "BP_PROVISION"},
        ArithmeticCase{"PiecesZero", {}, EKSpalte::StKg, 1, 0, 0, 0, 0, -1, 0, 0, ""},
        // Weight back to kg per colli: only for price kind kg with option 15 and colli.
        ArithmeticCase{"WeightBack", {15}, EKSpalte::Masse, 4, 1, 0, 101, 1, 101, 101, 25.25, ""},
        ArithmeticCase{"WeightBackRounds", {15}, EKSpalte::Masse, 3, 1, 0, 10, 1, 10, 10, 3.3333, ""},
        ArithmeticCase{"WeightWithoutOption", {}, EKSpalte::Masse, 4, 1, 0, 101, 1, -1, 101, 1, ""},
        ArithmeticCase{"WeightPerColli", {15}, EKSpalte::Masse, 4, 1, 0, 101, 0, -1, 101, 1, ""},
        ArithmeticCase{"WeightNoColli", {15}, EKSpalte::Masse, 0, 1, 0, 101, 1, -1, 101, 1, ""}),
    [](const ::testing::TestParamInfo<ArithmeticCase>& info) { return std::string(info.param.name); });

// Written with TEST_F, so it runs once and must not call GetParam. It follows a single line from
// insert to stored.
TEST_F(PlainLine, AStoredLineIsNotRecomputedAndOnlyNewLinesTakeKindAndArticle)
{
    pos.Append();
    pos.FieldByName("BP_POSART").setValue("A");
    pos.FieldByName("BP_KART_ANZAHL").setValue(2.0);
    pos.FieldByName("BP_ST_KG").setValue(5.0);
    pos.FieldByName("BP_MENGE").setValue(7.0);
    const DocumentRulesContext ctx = withOptions({});
    PurchaseLineEntry entry({&kopf, &pos}, [ctx] { return ctx; }, {});
    EXPECT_TRUE(entry.kindColumnEditable());
    EXPECT_TRUE(entry.articleColumnEditable());
    // A text line has no article, so its article column is closed even while the line is new.
    pos.FieldByName("BP_POSART").setValue("T");
    EXPECT_FALSE(entry.articleColumnEditable());
    pos.FieldByName("BP_POSART").setValue("A");
    // The post ends the insert, and with it the time in which kind and article can be chosen.
    pos.Post();
    EXPECT_FALSE(entry.kindColumnEditable());
    EXPECT_FALSE(entry.articleColumnEditable());
    EXPECT_EQ(entry.leaveColumn(EKSpalte::Kolli, false).naechstesFeld, "");
    // Computing again would have given 2 x 5 = 10; the stored 7 has to survive a mere walk through
    // the columns.
    EXPECT_DOUBLE_EQ(pos.FieldByName("BP_MENGE").asFloat(), 7.0);
}

// ---- new lines on the database ----------------------------------------------------------------

class PurchaseLineEntryDb : public kh::test::ProcedureDbTest
{
protected:
    void SetUp() override
    {
        // Creates the tables and registers the procedures that the price finding runs; the rows
        // below need those tables.
        ProcedureDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        insert("STEUER", {{"SS_NR", 1}, {"SS_SATZ", 7.0}});
        insert("STEUER", {{"SS_NR", 2}, {"SS_SATZ", 19.0}});
        insert("STEUER", {{"SS_NR", 3}, {"SS_SATZ", 10.7}});
        insert("HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "A1"}, {"HA_BEZEICHNUNG", "Äpfel Elstar"}, {"HA_SS_EK", 1},
                                {"HA_EKPREIS", 0.80}, {"HA_STCK_KG", 10.0}, {"HA_PREISART", 1}});
        insert("HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "A2"}, {"HA_BEZEICHNUNG", "Birnen"}, {"HA_SS_EK", 1},
                                {"HA_EKPREIS", 1.10}});
        // Supplier 20001 has his own tax keys and prices; 20002 has none.
        insert("LIEFER", {{"LI_NUMMER", 20001}, {"LI_SS", 2}, {"LI_SSPFAND", 3}});
        insert("LIEFER", {{"LI_NUMMER", 20002}});
        // The one supplier price in the data: 3.00 for A1 from 20001, against 0.80 in the article
        // itself.
        insert("ADRARTIKEL", {{"AA_TYP", "L"}, {"AA_ART", "A"}, {"AA_ADRNR", 20001}, {"AA_HARTNR", "A1"},
                              {"AA_PREIS", 3.00}, {"AA_RABATT", 2.5}, {"AA_PROVISION", 1.5}});
        // The deposit type has key 2 of its own, while supplier 20001 has 3 for deposits, so the
        // two can be told apart.
        insert("PFANDART", {{"PF_NUMMER", 5}, {"PF_BEZEICHNUNG", "E2-Kiste"}, {"PF_PREIS", 1.50}, {"PF_SS_EK", 2}});
        // Opened after the rows are in. The members are plain pointers to the opened tables and
        // aren't deleted here.
        kopf = &open("BELEG");
        pos = &open("BELEGPOS");
        ha = &open("HAUPTARTIKEL");
        steuer = &open("STEUER");
        pfand = &open("PFANDART");
        liefer = &open("LIEFER");
    }

    // Stores a header with the fixed number 7, which newLine repeats in its key. Any factor other
    // than 1 also switches the currency code to 2, so that the line counts as one in foreign
    // currency.
    void header(const char* art, int lieferant, double faktor = 1)
    {
        kopf->Append();
        kopf->FieldByName("BE_KENNZEICHEN").setValue("E");
        kopf->FieldByName("BE_BELEGART").setValue(art);
        kopf->FieldByName("BE_NUMMER").setValue(7);
        kopf->FieldByName("BE_ADRESSNR").setValue(lieferant);
        kopf->FieldByName("BE_WAEHRKZ").setValue(faktor == 1 ? 1 : 2);
        kopf->FieldByName("BE_WAEHRFAKT").setValue(faktor);
        kopf->FieldByName("BE_WAEHREURO").setValue(false);
        kopf->Post();
    }
    // A new line as the module starts it: key of the header, header discount.
    void newLine(const char* kind, double headerDiscount = 0)
    {
        // The line stays in insert, as the entry fills new lines only. A test that goes on to
        // another header cancels it first.
        pos->Append();
        pos->FieldByName("BP_KENNZEICHEN").setValue("E");
        pos->FieldByName("BP_BELEGART").setValue(kopf->FieldByName("BE_BELEGART").value());
        pos->FieldByName("BP_BELEGNUMMER").setValue(7);
        pos->FieldByName("BP_POSART").setValue(kind);
        pos->FieldByName("BP_RABATT").setValue(headerDiscount);
    }
    // Passes the tables in the order the entry expects, with the last one left out as null. The
    // options are copied into the context function, so ctx may be a temporary.
    PurchaseLineEntry entry(const DocumentRulesContext& ctx, EKEingabeDienste d)
    {
        return PurchaseLineEntry({kopf, pos, ha, steuer, pfand, liefer, nullptr}, [ctx] { return ctx; },
                                 std::move(d));
    }
    // A pick that chooses the given main article.
    std::function<bool()> picks(const char* artikel)
    {
        // Success means that the article table now stands on the chosen row, from which the entry
        // takes its values; an unknown number counts as a cancelled search.
        return [this, artikel] { return ha->Locate("HA_ARTIKELNUMMER", artikel); };
    }

    Table *kopf = nullptr, *pos = nullptr, *ha = nullptr, *steuer = nullptr, *pfand = nullptr, *liefer = nullptr;
};

TEST_P(PurchaseLineEntryDb, ANewArticleLineTakesArticlePriceAndTheSuppliersTaxKey)
{
    // Supplier 20001 in a currency of factor 2: his price 3.00 becomes 1.50.
    header("L", 20001, 2);
    newLine("A", 4);
    EKEingabeDienste d;
    d.sucheHauptArtikel = picks("A1");
    PurchaseLineEntry e = entry(withOptions({}), d);
    // Enter on the line kind starts the search, and everything checked below is filled in by this
    // one call.
    const EKSpaltenSchritt step = e.leaveColumn(EKSpalte::Posart, true);
    EXPECT_EQ(step.naechstesFeld, "BP_ART");
    EXPECT_EQ(pos->FieldByName("BP_HAUPTARTIKEL").asString(), "A1");
    EXPECT_EQ(pos->FieldByName("BP_BEZEICHNUNG").asString(), "Äpfel Elstar");
    // The supplier's 3.00 wins over the article's 0.80 and is divided by the currency factor 2.
    EXPECT_EQ(pos->FieldByName("BP_EINZELPREIS").asCurrency(), Currency::fromDouble(1.50));
    // The supplier's discount replaces the 4 percent that the line had from its header.
    EXPECT_DOUBLE_EQ(pos->FieldByName("BP_RABATT").asFloat(), 2.5);
    EXPECT_DOUBLE_EQ(pos->FieldByName("BP_PROVISION").asFloat(), 1.5);
    // Key 2 comes from the supplier, although the article has 1, and the rate of 19 is then read
    // from STEUER.
    EXPECT_EQ(pos->FieldByName("BP_SS").asInteger(), 2);
    EXPECT_DOUBLE_EQ(pos->FieldByName("BP_STSATZ").asFloat(), 19.0);
    pos->Cancel();

    // Supplier 20002 has no key: the article's; no price row: the article's price,
    // and a discount of 0 keeps the header's. Option 14 jumps to the text.
    header("L", 20002);
    newLine("A", 4);
    d.sucheHauptArtikel = picks("A2");
    PurchaseLineEntry e2 = entry(withOptions({14}), d);
    EXPECT_EQ(e2.leaveColumn(EKSpalte::Posart, true).naechstesFeld, "BP_BEZEICHNUNG");
    EXPECT_EQ(pos->FieldByName("BP_EINZELPREIS").asCurrency(), Currency::fromDouble(1.10));
    EXPECT_DOUBLE_EQ(pos->FieldByName("BP_RABATT").asFloat(), 4.0);
    EXPECT_EQ(pos->FieldByName("BP_SS").asInteger(), 1);
    EXPECT_DOUBLE_EQ(pos->FieldByName("BP_STSATZ").asFloat(), 7.0);
}

// Option 4 is on throughout, so what changes is whether an article was chosen and which type the
// document has. The lot search depends on both.
TEST_P(PurchaseLineEntryDb, ACancelledPickLeavesTheLineAndAComplaintTakesTheChosenLot)
{
    header("K", 20001);
    newLine("A");
    bool lotAsked = false;
    EKEingabeDienste d;
    d.sucheHauptArtikel = [] { return false; };
    // Notes the call and accepts in one expression; it must not run, as there is no article to
    // find a lot for.
    d.suchePartie = [&](qint64, const QString&, qint64&) { return lotAsked = true; };
    PurchaseLineEntry cancelled = entry(withOptions({4}), d);
    EXPECT_EQ(cancelled.leaveColumn(EKSpalte::Posart, true).naechstesFeld, "");
    EXPECT_TRUE(pos->FieldByName("BP_HAUPTARTIKEL").isNull());
    EXPECT_FALSE(lotAsked);

    qint64 askedSupplier = 0;
    QString askedArticle;
    d.sucheHauptArtikel = picks("A1");
    // Keeps the arguments, to prove that the lot is looked for under the header's supplier and the
    // article just chosen, and returns the lot through its reference parameter.
    d.suchePartie = [&](qint64 lieferant, const QString& artikel, qint64& partie) {
        askedSupplier = lieferant;
        askedArticle = artikel;
        partie = 800123;
        return true;
    };
    // The same line is used again: the cancelled search left it in insert and without an article.
    PurchaseLineEntry withLots = entry(withOptions({4}), d);
    withLots.leaveColumn(EKSpalte::Posart, true);
    EXPECT_EQ(askedSupplier, 20001);
    EXPECT_EQ(askedArticle.trimmed(), "A1");
    EXPECT_EQ(pos->FieldByName("BP_PARTIE").asInteger(), 800123);
    pos->Cancel();

    // A delivery note never asks for a lot.
    header("L", 20001);
    newLine("A");
    // Set back to 0 so that a value left by the complaint can't hide a missing call or pretend
    // one.
    askedSupplier = 0;
    entry(withOptions({4}), d).leaveColumn(EKSpalte::Posart, true);
    EXPECT_EQ(askedSupplier, 0);
    EXPECT_EQ(pos->FieldByName("BP_PARTIE").asInteger(), 0);
}

TEST_P(PurchaseLineEntryDb, ADepositLineTakesTheSuppliersDepositKeyUnlessOption9)
{
    struct Case
    {
        std::vector<int> options;
        int lieferant;
        qint64 ss;
    };
    // With 20001 the supplier's deposit key 3 applies; option 9 turns that off and leaves the 2 of
    // the deposit type. Supplier 20002 has no key, which also gives 2.
    for (const Case& c : {Case{{}, 20001, 3}, Case{{9}, 20001, 2}, Case{{}, 20002, 2}}) {
        header("L", c.lieferant);
        newLine("P");
        EKEingabeDienste d;
        d.suchePfandkiste = [this] { return pfand->Locate("PF_NUMMER", 5); };
        const EKSpaltenSchritt step = entry(withOptions(c.options), d).leaveColumn(EKSpalte::Posart, true);
        EXPECT_EQ(step.naechstesFeld, "BP_ART");
        // A deposit line keeps the number of the deposit type in the article field.
        EXPECT_EQ(pos->FieldByName("BP_HAUPTARTIKEL").asString().trimmed(), "5");
        EXPECT_EQ(pos->FieldByName("BP_SS").asInteger(), c.ss) << c.lieferant;
        EXPECT_DOUBLE_EQ(pos->FieldByName("BP_STSATZ").asFloat(), c.ss == 3 ? 10.7 : 19.0);
        // Drops the line, so that the next round can store another header and start afresh.
        pos->Cancel();
    }
}

TEST_P(PurchaseLineEntryDb, EnterInTheLastColumnFinishesOnlyACompleteLine)
{
    header("L", 20001);
    newLine("A");
    pos->FieldByName("BP_HAUPTARTIKEL").setValue("A1");
    pos->FieldByName("BP_MENGE").setValue(0.0);
    int posts = 0;
    EKEingabeDienste d;
    // The entry posts through this service, so counting here shows when it regards a line as
    // finished.
    d.postLine = [&] {
        ++posts;
        pos->Post();
    };
    PurchaseLineEntry e = entry(withOptions({}), d);
    // Leaving the last column without Enter does nothing.
    EXPECT_EQ(e.leaveColumn(EKSpalte::Gesamt, false).naechstesFeld, "");
    // An article with quantity 0 is incomplete: the message appears, nothing is posted and the
    // cursor is sent back to the colli.
    EXPECT_EQ(e.leaveColumn(EKSpalte::Gesamt, true).naechstesFeld, "BP_KART_ANZAHL");
    EXPECT_EQ(prompts.texts, QStringList{"Position fehlerhaft !"});
    EXPECT_EQ(posts, 0);

    pos->FieldByName("BP_MENGE").setValue(12.0);
    const EKSpaltenSchritt done = e.leaveColumn(EKSpalte::Gesamt, true);
    EXPECT_TRUE(done.neueZeile);
    EXPECT_EQ(done.naechstesFeld, "BP_POSART");
    EXPECT_EQ(posts, 1);
    // After the post a new line is already open. It isn't counted yet, hence one record.
    EXPECT_EQ(pos->State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(pos->RecordCount(), 1);

    // A text line is finished when its text is left; a stored line in edit is only posted.
    pos->FieldByName("BP_KENNZEICHEN").setValue("E");
    pos->FieldByName("BP_POSART").setValue("T");
    pos->FieldByName("BP_BEZEICHNUNG").setValue("Lieferung verspätet");
    // For a text line the kind leads straight to the text, without any search.
    EXPECT_EQ(e.leaveColumn(EKSpalte::Posart, true).naechstesFeld, "BP_BEZEICHNUNG");
    // Here leaving is enough, even without Enter, unlike the total column of an article line.
    EXPECT_TRUE(e.leaveColumn(EKSpalte::Bezeichnung, false).neueZeile);
    EXPECT_EQ(posts, 2);
    // Gives up the empty line that followed the text, so that the stored first line can be edited.
    pos->Cancel();
    pos->First();
    pos->Edit();
    pos->FieldByName("BP_MENGE").setValue(13.0);
    // False says that no new line was begun: the change is posted, and the table goes back to
    // browsing.
    EXPECT_FALSE(e.NeuePosition());
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(pos->State(), kh::db::DataSetState::Browse);
}

} // namespace

// Supplies the database parameters for the TEST_P tests of this fixture; the PlainLine tests above
// do without.
KH_INSTANTIATE_DB_TEST(PurchaseLineEntryDb);
