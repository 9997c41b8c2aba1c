// Typing a sales line column by column in the classic and the extended grid:
// what leaving each column computes, which message it shows and where the
// cursor goes, on article, deposit, unbooked and text lines with price
// finding, lots and graduated prices; and finishing a line through the sales
// data module.
#include "documents/SalesLineEntry.h"
#include "documents/tests/OptionString.h"
#include "documents/tests/ProcedureFixture.h"
#include "documents/tests/SalesModuleFixture.h"

#include "documents/DocumentProcedures.h"

#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kh;
using kh::db::DataSetState;
using kh::db::Table;
using kh::test::optionString;

namespace {

// ---- columns without a database --------------------------------------------------------------

TEST(SalesLineColumns, OptionsShowColumnsAndTheFieldDecidesPromptsAndSkips)
{
    // The test compares two extremes: a context with no option set and one with the options that
    // bring up the columns named in the loop.
    DocumentRulesContext none;
    none.vkOptionen = optionString({});
    none.stOptionen = optionString({});
    DocumentRulesContext all;
    // Option 8 works the other way round from its neighbours: it adds the discount to the skipped
    // columns, so the skip set for this context is not empty.
    all.vkOptionen = optionString({12, 20, 22, 24, 21, 11, 60, 8});
    all.stOptionen = optionString({7, 31});

    for (VKGrid g : {VKGrid::Klassisch, VKGrid::Erweitert}) {
        const QVector<VKGridSpalte> aus = vkGridSpalten(g, none);
        const QVector<VKGridSpalte> an = vkGridSpalten(g, all);
        for (const char* fd : {"BP_ART", "BP_ERZEUGER", "BP_ARTIKEL", "BP_MASSE", "BP_PFANDNR"}) {
            // The index is looked up for each grid because the same field sits in different
            // places: the deposit column is 12 in the classic grid and 14 in the extended one.
            const int c = vkSpalteVonFeld(g, QLatin1String(fd));
            // The lookup gives -1 for a field the grid does not have, and c is used as an index
            // right after, so the test must stop here in that case.
            ASSERT_GE(c, 0) << fd;
            EXPECT_FALSE(aus[c].shown) << fd;
            EXPECT_TRUE(an[c].shown) << fd;
        }
        // The extra columns stay hidden until "Zusatzspalten" shows them.
        EXPECT_FALSE(an[vkSpalteVonFeld(g, QStringLiteral("BP_EKPREIS"))].shown);
        // The total serves as the counterpart: it is shown without being called up through
        // "Zusatzspalten".
        EXPECT_TRUE(an[vkSpalteVonFeld(g, QStringLiteral("BP_GESAMT"))].shown);
    }
    EXPECT_EQ(vkSpalteVonFeld(VKGrid::Klassisch, QStringLiteral("BP_PFANDNR")), 12);
    EXPECT_EQ(vkSpalteVonFeld(VKGrid::Erweitert, QStringLiteral("BP_PFANDNR")), 14);
    EXPECT_EQ(vkSpalteVonFeld(VKGrid::Klassisch, QStringLiteral("BP_KOLLIPREIS")), -1);
    // The lower-case name finds the column too, so the lookup ignores case. The classic grid above
    // has no such column and gives -1.
    EXPECT_EQ(vkSpalteVonFeld(VKGrid::Erweitert, QStringLiteral("bp_kollipreis")), 11);
    EXPECT_EQ(vkSpalteVonFeld(VKGrid::Klassisch, QStringLiteral("BP_PREISART")), 14);
    EXPECT_EQ(vkSpalteVonFeld(VKGrid::Erweitert, QStringLiteral("BP_PREISART")), 6);

    // Prompts: the classic grid's own texts; the extended grid's title with key hints,
    // " [F4]" on the deposit column (14), not on the discount (13).
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Klassisch, "BP_ST_KG", "St/kg"), "Stück oder kg eingeben [F5-Preisartänderung]");
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Klassisch, "BP_PFANDNR", "PfandNr"), "Pfandartennummer [F4])");
    // The column exists in the classic grid, at index 14, but has no prompt of its own, so the
    // status text is empty.
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Klassisch, "BP_PREISART", "PA"), "");
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Erweitert, "BP_PFANDNR", "Pfand"), "Pfand eingeben [F4]");
    // The discount gets the title and "eingeben" without a hint, which shows that hints are chosen
    // by field and not added to all columns.
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Erweitert, "BP_RABATT", "Rabatt"), "Rabatt eingeben");
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Erweitert, "BP_HAUPTARTIKEL", "Artikel"), "Artikel eingeben [F2] [F3] [F4]");
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Erweitert, "BP_PREISART", "Preisart"), "Preisart eingeben [Space - Auswahl]");
    EXPECT_EQ(vkSpaltenStatus(VKGrid::Erweitert, "BP_POSART", "KZ"), "KZ eingeben [A,P,T,U]");

    // The skip set: text, pieces and quantity unless their options, the discount with option 8.
    const QVector<int> skip = vkSkipSet(VKGrid::Erweitert, none);
    // The comparison covers the order as well as the members, since QVector compares element by
    // element.
    EXPECT_EQ(skip, (QVector<int>{2, 8, 9}));
    // With the options set, the three columns drop out and only the discount, column 13 of the
    // extended grid, is skipped.
    EXPECT_EQ(vkSkipSet(VKGrid::Erweitert, all), QVector<int>{13});
    EXPECT_EQ(vkSkipSet(VKGrid::Klassisch, none), (QVector<int>{2, 7, 8}));
    // The classic grid can also be asked by field name. The weight is skipped without options,
    // while the discount is skipped only once option 8 is set.
    EXPECT_TRUE(vkKlassischUebersprungen("BP_MASSE", none));
    EXPECT_FALSE(vkKlassischUebersprungen("BP_RABATT", none));
    EXPECT_TRUE(vkKlassischUebersprungen("BP_RABATT", all));
}

// ---- column exits on the database ------------------------------------------------------------

struct ExitCase
{
    // Goes into the failure message through SCOPED_TRACE, so it should be unique within its table.
    const char* name;
    // Numbers of the sales options that are on; entry() turns the list into an option string, and
    // options not listed stay off.
    std::vector<int> vk;
    std::vector<int> ek;
    const char* typ;      // document type
    const char* kind;     // line kind
    const char* artikel;  // the article (or deposit type) picked; "" none
    // In the extended grid a value other than 0 also makes run() leave the article column empty,
    // so that the search opens and returns the lot.
    qint64 partie;        // the lot picked with it
    // Written into the line after the article was taken, so these values replace what the article
    // brought. They are not used when the column left is the one that takes the article.
    std::vector<std::pair<const char*, double>> vorher;  // typed before the column is left
    const char* feld;     // the column left
    // Only the fields listed are compared; an empty list checks just the message and the cursor.
    std::vector<std::pair<const char*, double>> nachher;
    const char* meldung;  // "" none
    const char* next;     // "" the grid moves on, "=" stays, "!" silent abort
};

// Runs one ExitCase at a time on real tables. The tables are opened once in SetUp and shared by
// all cases of a test, so run() has to end each case without an open line.
class SalesLineExitDb : public kh::test::ProcedureDbTest
{
protected:
    void SetUp() override
    {
        ProcedureDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The two tax keys tell sources apart. The article and the deposit type carry key 1 with
        // rate 7, the customer's deposit key is 2 with rate 19, so a deposit line with 19 has
        // taken the customer's key.
        insert("STEUER", {{"SS_NR", 1}, {"SS_SATZ", 7.0}});
        insert("STEUER", {{"SS_NR", 2}, {"SS_SATZ", 19.0}});
        insert("KUNDEN", {{"KD_NUMMER", 10001}, {"KD_PREISLISTE", 1}, {"KD_SSPFAND", 2}, {"KD_NURSALDO", false}});
        insert("HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "A1"}, {"HA_BEZEICHNUNG", "Äpfel"}, {"HA_PREIS1", 25.00},
                                {"HA_PREISART", 0}, {"HA_SS_VK", 1}, {"HA_EKPREIS", 0.80}, {"HA_STCK_KG", 0.0}});
        // Three purchase prices show which record was used: 0.80 from the main article, 9.50 from
        // this stock article and 2.00 from the lot. The offer cases expect 0.80, lines without a
        // lot 9.50.
        insert("ARTIKEL", {{"AR_ARTIKELNUMMER", "A1"}, {"AR_PREISART", 0}, {"AR_KOLLIPREIS", 9.50}});
        // The lot's sales price of 3.10 differs from the list price of 25.00 and the graduated
        // 20.00, so a result names its source. Its 12 pieces per colli also divide the lot's
        // purchase price in the extended grid.
        insert("PARTIE", {{"PA_NUMMER", 700}, {"PA_ARTIKEL", "A1"}, {"PA_VKPREIS", 3.10}, {"PA_EKPREIS", 2.00},
                          {"PA_ST_KG", 12.0}});
        insert("PFANDART", {{"PF_NUMMER", 5}, {"PF_BEZEICHNUNG", "E2-Kiste"}, {"PF_PREIS", 1.50}, {"PF_SS_VK", 1}});
        // The customer's graduated prices: from 5 colli 20.00.
        insert("PREISE", {{"ADRESSNR", 10001}, {"ARTIKELNR", "A1"}, {"MENGE", 5.0}, {"PREIS", 20.00}, {"LISTE", 1}});
        // open() gives a reference and the fixture keeps only its address; nothing in this class
        // frees the tables.
        kopf = &open("BELEG");
        pos = &open("BELEGPOS");
        kunde = &open("KUNDEN");
        ha = &open("HAUPTARTIKEL");
        ar = &open("ARTIKEL");
        pa = &open("PARTIE");
        steuer = &open("STEUER");
        pfand = &open("PFANDART");
    }

    // Posts a header of its own for each case, so the lines of one case never share a document
    // with those of another.
    void header(const char* typ)
    {
        kopf->Append();
        kopf->FieldByName("BE_KENNZEICHEN").setValue("V");
        kopf->FieldByName("BE_BELEGART").setValue(typ);
        // Counted up before use, so the first document has number 1. newLine() then reads the same
        // nummer to attach its line.
        kopf->FieldByName("BE_NUMMER").setValue(++nummer);
        kopf->FieldByName("BE_ADRESSNR").setValue(10001);
        kopf->FieldByName("BE_WAEHRKZ").setValue(1);
        // Factor 1 keeps currency conversion out of the expected prices.
        kopf->FieldByName("BE_WAEHRFAKT").setValue(1.0);
        kopf->FieldByName("BE_WAEHREURO").setValue(false);
        kopf->Post();
    }
    // Leaves the new line in Insert state, as it is while a clerk is typing; run() cancels it in
    // the end.
    void newLine(const char* kind)
    {
        pos->Append();
        pos->FieldByName("BP_KENNZEICHEN").setValue("V");
        pos->FieldByName("BP_BELEGART").setValue(kopf->FieldByName("BE_BELEGART").value());
        pos->FieldByName("BP_BELEGNUMMER").setValue(nummer);
        pos->FieldByName("BP_POSART").setValue(kind);
        // A fixed day makes the line the same whenever the test runs.
        pos->FieldByName("BP_LIEFDAT").setValue(QDate(2024, 3, 15));
    }
    // Builds the entry object under test from the shared tables and the options of one case. Each
    // search it may open answers with the case's article, whichever of them the options select.
    std::unique_ptr<SalesLineEntry> entry(VKGrid g, const ExitCase& c)
    {
        DocumentRulesContext ctx = context();
        ctx.vkOptionen = optionString(c.vk);
        ctx.ekOptionen = optionString(c.ek);
        ctx.stOptionen = optionString({});
        ctx.richtung = u'V';
        VKEingabeDienste d;
        // Article and lot are copied into locals so that the lambdas can hold them by value; they
        // live on in the returned object after this method has ended.
        const QString artikel = QString::fromUtf8(c.artikel);
        const qint64 partie = c.partie;
        auto wahl = [artikel, partie]() -> std::optional<VKArtikelWahl> {
            // An empty article plays a search closed without a choice. In the case
            // ArticleCancelled this ends in a silent abort.
            if (artikel.isEmpty())
                return std::nullopt;
            return VKArtikelWahl{artikel, partie};
        };
        d.sucheHauptArtikel = wahl;
        d.sucheLagerArtikel = wahl;
        d.sucheHaupt1Artikel = wahl;
        // The search in the customer's list returns just an article number and no lot. With option
        // 13 it delivers the "XX" that is then not found among the main articles.
        d.sucheAdressArtikel = [artikel](qint64) -> std::optional<QString> {
            if (artikel.isEmpty())
                return std::nullopt;
            return artikel;
        };
        d.suchePfandkiste = [artikel]() -> std::optional<qint64> {
            if (artikel.isEmpty())
                return std::nullopt;
            // For deposit lines the same text is read as the number of the deposit type, "5"
            // becoming 5.
            return artikel.toLongLong();
        };
        // The context lambda returns a copy of ctx, so the options stay the same for the life of
        // the entry object. The last table slot is left null in this fixture.
        return std::make_unique<SalesLineEntry>(g, VKEingabeTabellen{kopf, pos, kunde, ha, ar, pa, steuer, pfand, nullptr},
                                                [ctx] { return ctx; }, d);
    }

    // Leaves a column; "!" stands for a silent abort.
    static QString verlassen(SalesLineEntry& e, const QString& feld, bool& bleibt)
    {
        try {
            const VKSpaltenSchritt s = e.leaveColumn(feld, true);
            // Set only when leaveColumn returns; after an abort the caller's variable keeps its
            // previous value.
            bleibt = s.bleiben;
            // Staying comes first: "=" is returned even if the step also names a next field.
            return s.bleiben ? QStringLiteral("=") : s.naechstesFeld;
        } catch (const kh::db::Abort&) {
            // Only Abort becomes "!". Any other exception passes through and fails the test.
            return QStringLiteral("!");
        }
    }

    // Plays a case in two steps: first the column that takes the article is left, then the typed
    // values are set and the column under test is left. If both are the same column the first step
    // is the whole case, and its prompts and cursor target are the ones checked.
    void run(VKGrid g, const ExitCase& c)
    {
        header(c.typ);
        newLine(c.kind);
        auto e = entry(g, c);
        const QString feld = QString::fromLatin1(c.feld);
        const QString kindFeld = g == VKGrid::Klassisch ? "BP_POSART" : "BP_HAUPTARTIKEL";
        bool bleibt = false;
        QString next;
        // The kind (classic) or article (extended) column takes the article first.
        // A lot comes only with the search the empty article column opens.
        if (g == VKGrid::Erweitert && *c.artikel && c.partie == 0)
            pos->FieldByName("BP_HAUPTARTIKEL").setValue(QString::fromUtf8(c.artikel));
        // A text line has no article to take, so the first step is left out unless that column is
        // the one under test.
        if (QString::fromLatin1(c.kind) != u"T" || feld == kindFeld) {
            next = verlassen(*e, kindFeld, bleibt);
            // For a later column the article is only preparation, and without it the values
            // checked below would mean nothing, so the case ends here.
            if (feld != kindFeld) {
                ASSERT_NE(next, "!") << "the article was not taken";
            }
        }
        if (feld != kindFeld) {
            for (const auto& [name, wert] : c.vorher)
                pos->FieldByName(QLatin1String(name)).setValue(wert);
            // Messages from taking the article do not belong to the case; only those of the column
            // under test may remain.
            prompts.texts.clear();
            next = verlassen(*e, feld, bleibt);
        }
        EXPECT_EQ(next, QString::fromLatin1(c.next));
        // The tolerance absorbs binary fractions, as in the weight of 4 colli at 1.2 each,
        // expected as 4.8.
        for (const auto& [name, wert] : c.nachher)
            EXPECT_NEAR(pos->FieldByName(QLatin1String(name)).asFloat(), wert, 1e-9) << name;
        // The whole list is compared, so a second message fails a case just as a missing one does.
        EXPECT_EQ(prompts.texts, *c.meldung ? QStringList{QString::fromUtf8(c.meldung)} : QStringList{});
        prompts.texts.clear();
        // The line is never posted here; cancelling drops it so that the next case can append to a
        // dataset out of edit state.
        if (pos->isEditing())
            pos->Cancel();
    }

    qint64 nummer = 0;
    Table *kopf = nullptr, *pos = nullptr, *kunde = nullptr, *ha = nullptr, *ar = nullptr, *pa = nullptr,
          *steuer = nullptr, *pfand = nullptr;
};

// ---- classic grid ------------------------------------------------------------------------------

const std::vector<ExitCase> kClassic = {
    // Leaving the kind column takes the article with its price; option 24 goes to the text.
    {"ArticleWithPrice", {}, {}, "R", "A", "A1", 0, {}, "BP_POSART",
     {{"BP_EINZELPREIS", 25.0}, {"BP_KOLLIPREIS", 25.0}, {"BP_SS", 1}, {"BP_STSATZ", 7}, {"BP_EKPREIS", 9.5}}, "",
     "BP_KART_ANZAHL"},
    {"ArticleToText", {24}, {}, "R", "A", "A1", 0, {}, "BP_POSART", {}, "", "BP_BEZEICHNUNG"},
    {"ArticleCancelled", {}, {}, "R", "A", "", 0, {}, "BP_POSART", {}, "", "!"},
    {"UnknownFromCustomerList", {13}, {}, "R", "A", "XX", 0, {}, "BP_POSART", {}, "Hauptartikel nicht gefunden !", "!"},
    // An unbooked line keeps the article's data: no price finding.
    {"UnbookedNoPrice", {}, {}, "R", "U", "A1", 0, {}, "BP_POSART", {{"BP_EINZELPREIS", 0}}, "", "BP_KART_ANZAHL"},
    // Deposit line: the customer's deposit tax key unless option 18; his price list with option 35 is not set.
    {"Deposit", {}, {}, "R", "P", "5", 0, {}, "BP_POSART",
     {{"BP_SS", 2}, {"BP_STSATZ", 19}, {"BP_EINZELPREIS", 1.5}}, "", "BP_KART_ANZAHL"},
    {"DepositOwnKey", {18}, {}, "R", "P", "5", 0, {}, "BP_POSART", {{"BP_SS", 1}, {"BP_STSATZ", 7}}, "",
     "BP_KART_ANZAHL"},
    {"Text", {}, {}, "R", "T", "", 0, {}, "BP_POSART", {}, "", "BP_BEZEICHNUNG"},
    // The lot's price stays with lot management and option 10.
    {"LotPriceKept", {10}, {4}, "R", "A", "A1", 700, {}, "BP_POSART",
     {{"BP_EINZELPREIS", 3.1}, {"BP_EKPREIS", 2.0}, {"BP_ST_KG", 12}, {"BP_PARTIE", 700}}, "", "BP_KART_ANZAHL"},
    {"LotPriceFoundAnew", {}, {4}, "R", "A", "A1", 700, {}, "BP_POSART",
     {{"BP_EINZELPREIS", 25.0}, {"BP_EKPREIS", 2.0}, {"BP_PARTIE", 700}}, "", "BP_KART_ANZAHL"},
    // An offer keeps the article's purchase price and takes no lot unless option 70.
    {"OfferNoLot", {}, {4}, "N", "A", "A1", 700, {}, "BP_POSART", {{"BP_EKPREIS", 0.8}, {"BP_PARTIE", 0}}, "",
     "BP_KART_ANZAHL"},
    {"OfferLotWithOption70", {70}, {4}, "N", "A", "A1", 700, {}, "BP_POSART", {{"BP_EKPREIS", 2.0}, {"BP_PARTIE", 700}},
     "", "BP_KART_ANZAHL"},
    // Colli: quantity and weight; where the cursor goes.
    {"Colli", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 4}, {"BP_ST_KG", 2.5}, {"BP_GEWICHT", 1.2}},
     "BP_KART_ANZAHL", {{"BP_MENGE", 10}, {"BP_MASSE", 4.8}}, "", "BP_EINZELPREIS"},
    {"ColliToWeight", {20}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 4}, {"BP_ST_KG", 2.5}}, "BP_KART_ANZAHL",
     {{"BP_MENGE", 10}}, "", "BP_MASSE"},
    {"ColliNone", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 0}, {"BP_ST_KG", 2.5}}, "BP_KART_ANZAHL",
     {{"BP_MENGE", 0}}, "", "BP_MENGE"},
    {"ColliPiecesAlways", {21}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 4}}, "BP_KART_ANZAHL", {}, "", "BP_ST_KG"},
    {"ColliGraduated", {43}, {}, "R", "A", "A1", 0, {{"BP_PREISART", 3}, {"BP_KART_ANZAHL", 6}}, "BP_KART_ANZAHL",
     {{"BP_EINZELPREIS", 20}}, "", "BP_EINZELPREIS"},
    {"ColliGraduatedOff", {43, 23}, {}, "R", "A", "A1", 0, {{"BP_PREISART", 3}, {"BP_KART_ANZAHL", 6}},
     "BP_KART_ANZAHL", {{"BP_EINZELPREIS", 25}}, "", "BP_EINZELPREIS"},
    // Pieces per colli: with option 30 a colli price becomes a piece price.
    {"PiecesSubQuantity", {30}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 3}, {"BP_ST_KG", 10}}, "BP_ST_KG",
     {{"BP_PREISART", 2}, {"BP_EINZELPREIS", 2.5}, {"BP_MENGE", 30}}, "", "BP_EINZELPREIS"},
    {"PiecesNoSubQuantity", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 3}, {"BP_ST_KG", 10}}, "BP_ST_KG",
     {{"BP_PREISART", 0}, {"BP_EINZELPREIS", 25}, {"BP_MENGE", 30}}, "", "BP_EINZELPREIS"},
    {"PiecesHalfColliToEven", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 2.5}, {"BP_ST_KG", 10}}, "BP_ST_KG",
     {{"BP_MENGE", 20}}, "", "BP_EINZELPREIS"},
    {"PiecesZeroStays", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 3}, {"BP_ST_KG", 0}}, "BP_ST_KG", {}, "", "="},
    // Quantity back to colli unless option 51.
    {"Quantity", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 3}, {"BP_ST_KG", 2}, {"BP_MENGE", 9}}, "BP_MENGE",
     {{"BP_KART_ANZAHL", 4.5}}, "", ""},
    {"QuantityFixed", {51}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 3}, {"BP_ST_KG", 2}, {"BP_MENGE", 9}},
     "BP_MENGE", {{"BP_KART_ANZAHL", 3}}, "", ""},
    // Weight: kg per colli back with option 25; below one colli the colli count.
    {"WeightBack", {25}, {}, "R", "A", "A1", 0,
     {{"BP_PREISART", 1}, {"BP_KART_ANZAHL", 4}, {"BP_ST_KG", 1}, {"BP_MASSE", 101}}, "BP_MASSE",
     {{"BP_ST_KG", 25.25}, {"BP_MENGE", 101}, {"BP_MASSE", 101}}, "", ""},
    {"WeightBelowOneColli", {}, {}, "R", "A", "A1", 0,
     {{"BP_PREISART", 1}, {"BP_KART_ANZAHL", 0}, {"BP_ST_KG", 2}, {"BP_MASSE", 5}}, "BP_MASSE",
     {{"BP_KART_ANZAHL", 2.5}, {"BP_MENGE", 5}}, "", ""},
    // Option 57: a price not above 0 on an invoice article line; a negative one becomes 0.
    {"PriceZero", {57}, {}, "R", "A", "A1", 0, {{"BP_EINZELPREIS", 0}}, "BP_EINZELPREIS", {}, "Preis ungültig", "="},
    {"PriceNegative", {57}, {}, "L", "A", "A1", 0, {{"BP_EINZELPREIS", -1}}, "BP_EINZELPREIS",
     {{"BP_EINZELPREIS", 0}}, "Preis ungültig", "="},
    {"PriceZeroOffer", {57}, {}, "A", "A", "A1", 0, {{"BP_EINZELPREIS", 0}}, "BP_EINZELPREIS", {}, "", ""},
    {"PriceZeroNoOption", {}, {}, "R", "A", "A1", 0, {{"BP_EINZELPREIS", 0}}, "BP_EINZELPREIS", {}, "", ""},
    // The total left with Enter checks the line.
    {"TotalIncomplete", {}, {}, "R", "A", "A1", 0, {{"BP_MENGE", 0}}, "BP_GESAMT", {}, "Position fehlerhaft !",
     "BP_KART_ANZAHL"},
};

TEST_P(SalesLineExitDb, ClassicGrid)
{
    for (const ExitCase& c : kClassic) {
        // All cases fail on the same lines inside run(), so the name is what tells them apart.
        SCOPED_TRACE(c.name);
        run(VKGrid::Klassisch, c);
    }
}

// ---- extended grid -----------------------------------------------------------------------------

const std::vector<ExitCase> kExtended = {
    {"ArticleWithPrice", {}, {}, "R", "A", "A1", 0, {}, "BP_HAUPTARTIKEL",
     {{"BP_EINZELPREIS", 25.0}, {"BP_SS", 1}, {"BP_EKPREIS", 9.5}}, "", ""},
    {"UnknownArticle", {}, {}, "R", "A", "XX", 0, {}, "BP_HAUPTARTIKEL", {}, "Hauptartikel nicht gefunden !",
     "BP_POSART"},
    // Unlike the classic grid, an unbooked line gets a found price.
    {"UnbookedWithPrice", {}, {}, "R", "U", "A1", 0, {}, "BP_HAUPTARTIKEL", {{"BP_EINZELPREIS", 25.0}}, "", ""},
    {"Deposit", {}, {}, "R", "P", "5", 0, {}, "BP_HAUPTARTIKEL", {{"BP_SS", 2}, {"BP_EINZELPREIS", 1.5}}, "",
     "BP_KART_ANZAHL"},
    {"DepositUnknown", {}, {}, "R", "P", "99", 0, {}, "BP_HAUPTARTIKEL", {}, "", "!"},
    {"LotPriceKept", {10}, {4}, "R", "A", "A1", 700, {}, "BP_HAUPTARTIKEL",
     {{"BP_EINZELPREIS", 3.1}, {"BP_EKPREIS", 2.0}}, "", ""},
    // Price kind: the purchase price anew (stock article per colli, line per unit).
    {"PriceKindPurchasePrice", {}, {}, "R", "A", "A1", 0, {{"BP_PREISART", 1}, {"BP_ST_KG", 10}}, "BP_PREISART",
     {{"BP_EKPREIS", 0.95}}, "", ""},
    {"PriceKindLotPurchasePrice", {}, {4}, "R", "A", "A1", 700, {{"BP_PREISART", 1}}, "BP_PREISART",
     {{"BP_EKPREIS", 0.17}}, "", ""},
    {"ColliNone", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 0}}, "BP_KART_ANZAHL", {},
     "Bitte Kollianzahl eingeben !", "BP_PREISART"},
    {"ColliNoneByWeight", {}, {}, "R", "A", "A1", 0, {{"BP_PREISART", 1}, {"BP_KART_ANZAHL", 0}}, "BP_KART_ANZAHL",
     {}, "", ""},
    {"Colli", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 4}, {"BP_ST_KG", 2.5}, {"BP_GEWICHT", 1.2}},
     "BP_KART_ANZAHL", {{"BP_MENGE", 10}, {"BP_MASSE", 4.8}}, "", ""},
    {"ColliGraduated", {43}, {}, "R", "A", "A1", 0, {{"BP_PREISART", 3}, {"BP_KART_ANZAHL", 6}}, "BP_KART_ANZAHL",
     {{"BP_EINZELPREIS", 20}}, "", ""},
    {"PiecesHalfColliToEven", {}, {}, "R", "A", "A1", 0, {{"BP_KART_ANZAHL", 2.5}, {"BP_ST_KG", 10}, {"BP_GEWICHT", 1.2}},
     "BP_ST_KG", {{"BP_MENGE", 20}, {"BP_MASSE", 3}}, "", ""},
    {"QuantityByWeight", {25}, {}, "R", "A", "A1", 0,
     {{"BP_PREISART", 1}, {"BP_KART_ANZAHL", 4}, {"BP_ST_KG", 1}, {"BP_MENGE", 101}}, "BP_MENGE",
     {{"BP_MASSE", 101}, {"BP_ST_KG", 25.25}, {"BP_KART_ANZAHL", 4}}, "", ""},
    {"QuantityNewPiecePrice", {58}, {}, "R", "A", "A1", 0,
     {{"BP_PREISART", 2}, {"BP_KART_ANZAHL", 3}, {"BP_ST_KG", 10}, {"BP_MENGE", 40}}, "BP_MENGE",
     {{"BP_KART_ANZAHL", 4}, {"BP_EINZELPREIS", 2.5}}, "", ""},
    {"ColliPrice", {58}, {}, "R", "A", "A1", 0, {{"BP_PREISART", 1}, {"BP_ST_KG", 4}, {"BP_KOLLIPREIS", 10}},
     "BP_KOLLIPREIS", {{"BP_EINZELPREIS", 2.5}}, "", ""},
    {"PriceZero", {57}, {}, "R", "A", "A1", 0, {{"BP_EINZELPREIS", 0}}, "BP_EINZELPREIS", {}, "Preis ungültig", "="},
    // A negative price passes in the extended grid.
    {"PriceNegative", {57}, {}, "R", "A", "A1", 0, {{"BP_EINZELPREIS", -1}}, "BP_EINZELPREIS",
     {{"BP_EINZELPREIS", -1}}, "", ""},
    {"TotalIncomplete", {}, {}, "R", "A", "A1", 0, {{"BP_MENGE", 0}}, "BP_GESAMT", {}, "Position fehlerhaft !",
     "BP_KART_ANZAHL"},
};

// The purchase price is converted here: 9.50 per colli over 10 units gives 0.95, and the lot's
// 2.00 over 12 gives 0.1667, expected as 0.17. QuantityNewPiecePrice makes 40 / 10 = 4 colli and
// 25 / 10 = 2.5 per piece. In PiecesHalfColliToEven the quantity uses the rounded 2 colli, but the
// weight uses the unrounded 2.5, so 2.5 * 1.2 = 3.
TEST_P(SalesLineExitDb, ExtendedGrid)
{
    for (const ExitCase& c : kExtended) {
        SCOPED_TRACE(c.name);
        run(VKGrid::Erweitert, c);
    }
}

} // namespace

KH_INSTANTIATE_DB_TEST(SalesLineExitDb);

// ---- finishing lines through the sales data module ---------------------------------------------

namespace {

// Works through the sales data module instead of bare tables, so that finishing a line really
// stores it, adds its deposit line and moves the stock.
class SalesLineFinishDb : public kh::test::SalesModuleDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Adds the table of graduated prices to what the base set-up has created.
        kh::test::createTables(db(), {QStringLiteral("PREISE")});
        // The registry is global to the process, not tied to this test's database.
        kh::registerDocumentProcedures(kh::db::ProcedureRegistry::global());
    }
};

TEST_P(SalesLineFinishDb, TypedLinesArePostedWithTheirDepositLineAndANewLineFollows)
{
    // A price per kg: the typed colli give the quantity the total is priced on.
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PFANDNR = 3, HA_PREIS1 = 2.5, HA_SS_VK = 1, HA_STCK_KG = 1, "
                             "HA_PREISART = 1, HA_BEZEICHNUNG = 'Äpfel'"));
    // Together with the UPDATE above this gives the customer the price 2.5 that is checked after
    // the article is taken.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_PREISLISTE = 1"));
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    // Both grids type into the same document, so the second pass finds the lines of the first.
    // Lines and stock are therefore compared with values taken at the start of each pass.
    for (VKGrid g : {VKGrid::Klassisch, VKGrid::Erweitert}) {
        SCOPED_TRACE(g == VKGrid::Klassisch ? "classic" : "extended");
        const int before = lineCount();
        const double stockBefore = stock();
        VKEingabeDienste d;
        d.sucheHauptArtikel = [] { return std::optional<VKArtikelWahl>(VKArtikelWahl{QStringLiteral("A1"), 0}); };
        // Posting goes through the module, as in the window. The reference captures are sound
        // because the entry object ends with each pass, before m does.
        d.postLine = [&] { m->PostLine(); };
        DocumentRulesContext ctx = context();
        ctx.vkOptionen = vkOptionen;
        ctx.ekOptionen = ekOptionen;
        // A string of 80 zeros switches off every option it covers.
        ctx.stOptionen = QString(80, u'0');
        ctx.richtung = u'V';
        ctx.belegArt = u'L';
        SalesLineEntry e(g, vkEingabeTabellen(*m), [ctx] { return ctx; }, d);
        kh::db::DataSet& bp = m->Tb_BelegPosVK;
        bp.Last();
        bp.Append();
        bp.FieldByName("BP_POSART").setValue("A");
        e.leaveColumn(g == VKGrid::Klassisch ? "BP_POSART" : "BP_HAUPTARTIKEL", true);
        EXPECT_EQ(bp.FieldByName("BP_EINZELPREIS").asCurrency(), Currency::fromDouble(2.5));
        bp.FieldByName("BP_KART_ANZAHL").setValue(10.0);
        e.leaveColumn("BP_KART_ANZAHL", true);
        // Ten colli at HA_STCK_KG = 1 give a quantity of 10, and 10 * 2.5 gives the total of 25 in
        // the next check.
        EXPECT_DOUBLE_EQ(bp.FieldByName("BP_MENGE").asFloat(), 10.0);
        EXPECT_DOUBLE_EQ(bp.FieldByName("BP_GESAMT").asFloat(), 25.0);   // the grid's total of the typed line
        // Leaving the total finishes the line: it is posted through d.postLine, and a new line is
        // opened with the cursor on its kind. The checks down to the stock rely on this one call.
        const VKSpaltenSchritt s = e.leaveColumn("BP_GESAMT", true);
        EXPECT_TRUE(s.neueZeile);
        EXPECT_EQ(s.naechstesFeld, "BP_POSART");
        EXPECT_EQ(bp.State(), DataSetState::Insert);
        EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'|').toStdString();
        // The article line and its deposit line, with the stock moved.
        EXPECT_EQ(lineCount(), before + 2);
        EXPECT_EQ(stock(), stockBefore - 10);
        // Integer division drops the text line of the first pass. Starting from an empty document,
        // the first pass gives (0 + 2) / 2 = 1; the second starts with 3 lines and gives (3 + 2) /
        // 2 = 2.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_POSART = 'P'")), (before + 2) / 2);

        // A text line is finished when its text is left.
        bp.FieldByName("BP_POSART").setValue("T");
        // The new line opened by the previous exit is reused here: it becomes a text line, and
        // leaving its kind leads straight to the text.
        EXPECT_EQ(e.leaveColumn("BP_POSART", true).naechstesFeld, "BP_BEZEICHNUNG");
        bp.FieldByName("BP_BEZEICHNUNG").setValue("Lieferung ab Hof");
        EXPECT_TRUE(e.leaveColumn("BP_BEZEICHNUNG", true).neueZeile);
        // Three lines per pass: article, deposit and text. The text line brings no deposit line
        // with it.
        EXPECT_EQ(lineCount(), before + 3);
        // Finishing the text has opened yet another line. It is dropped so that the next pass can
        // append its own from a clean state.
        bp.Cancel();
    }
    // Each of the two passes typed 10 colli with one deposit unit each, so 10 + 10 = 20.
    EXPECT_EQ(depositStock(), 20);
}

} // namespace

KH_INSTANTIATE_DB_TEST(SalesLineFinishDb);
