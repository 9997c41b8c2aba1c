// The record rules around stock: the stock sign of a line, a lot from a
// purchase line, its derived balances, address-article balances, payments,
// deposit lines, and their wiring into the master-data module.
#include "documents/Bookings.h"
#include "documents/StockRules.h"
#include "documents/rules/StockSigns.h"
#include "documents/tests/BookingsFixture.h"
#include "documents/tests/MasterDataEnv.h"

#include "masterdata/RecordDefaults.h"
#include "masterdata/TDMSTAMM.h"

#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::Table;

namespace {

// Tries the rules on records of the bookings database; most records are filled in memory and never
// posted, so a rule sees just the fields a test has set.
class StockRules : public kh::test::BookingsDbTest
{
protected:
    // Leaves the new line in insert state. The caller decides whether to Cancel it or Post it; the
    // rules under test read and write its fields either way.
    Table& newLine(const char* richtung, const char* art, const char* posart = "A")
    {
        Table& bp = open(QStringLiteral("BELEGPOS"));
        bp.Append();
        bp.FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QString::fromLatin1(richtung));
        bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QString::fromLatin1(art));
        bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QString::fromLatin1(posart));
        return bp;
    }
};

TEST_P(StockRules, StockSignByDirectionTypeAndKind)
{
    struct Case { const char* r; const char* a; const char* k; int sign; };
    // Direction and type set the sign together: a credit note G is +1 in sales and -1 in
    // purchasing, while a complaint K is +1 in both. Kind T overrides them with 0, as in V/L/T,
    // and so does the unknown direction X.
    const Case cases[] = {
        {"V", "L", "A", -1}, {"V", "R", "A", -1}, {"V", "N", "A", -1}, {"V", "G", "A", +1}, {"V", "K", "P", +1},
        {"E", "L", "A", +1}, {"E", "R", "P", +1}, {"E", "B", "A", +1}, {"E", "G", "A", -1}, {"E", "K", "A", +1},
        {"L", "A", "A", -1}, {"L", "Z", "A", +1}, {"V", "L", "T", 0},  {"E", "G", "T", 0},  {"X", "L", "A", 0},
    };
    for (const Case& c : cases) {
        // Names the failing combination in the test output, for example VLA for a sales delivery
        // note of kind A.
        SCOPED_TRACE(std::string(c.r) + c.a + c.k);
        Table& bp = newLine(c.r, c.a, c.k);
        EXPECT_EQ(GB_SETLAGERFAKTOR(bp), c.sign);
        // Drops the unposted line, so the next case appends to a table that is not in the middle
        // of an insert.
        bp.Cancel();
    }
}

TEST_P(StockRules, WiredIntoTheMasterDataModule)
{
    test::MasterDataEnv env(db());
    TDMSTAMM stamm(env);
    // Has to come before the checks below: it supplies the balance hooks of the module and the
    // stock sign that its record defaults use.
    wireStockRules(stamm);

    Table& bp = newLine("V", "G");
    // The line gets its BP_LAGFAKT from the module's defaults context, not from a direct call to
    // the sign rule. The expected 1 is the sign of a sales credit note of kind A.
    GB_INITBELEGPOS(bp, stamm.recordDefaultsContext());
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_LAGFAKT")).asInteger(), 1);
    bp.Cancel();

    Table& aa = open(QStringLiteral("ADRARTIKEL"));
    aa.Append();
    aa.FieldByName(QStringLiteral("AA_TYP")).setValue(QStringLiteral("K"));
    aa.FieldByName(QStringLiteral("AA_VKMENGE")).setValue(5.0);
    ASSERT_TRUE(stamm.SetAABestand);
    stamm.SetAABestand(aa);   // carried-over balance null: counts and is stored as 0
    EXPECT_EQ(aa.FieldByName(QStringLiteral("AA_BESTAND")).asFloat(), 5);
    EXPECT_FALSE(aa.FieldByName(QStringLiteral("AA_VORJAHR")).isNull());
    // The balance is derived anew on each call: 10 carried over plus 5 sold gives 15. Adding to
    // the 5 already stored would give 20.
    aa.FieldByName(QStringLiteral("AA_VORJAHR")).setValue(10.0);
    stamm.SetAABestand(aa);
    EXPECT_EQ(aa.FieldByName(QStringLiteral("AA_BESTAND")).asFloat(), 15);
    // Type L counts the purchase quantity instead of the sales quantity: 10 + 2 = 12. AA_VKMENGE
    // still holds 5, so 17 would mean that both were counted.
    aa.FieldByName(QStringLiteral("AA_TYP")).setValue(QStringLiteral("L"));
    aa.FieldByName(QStringLiteral("AA_EKMENGE")).setValue(2.0);
    stamm.SetAABestand(aa);
    EXPECT_EQ(aa.FieldByName(QStringLiteral("AA_BESTAND")).asFloat(), 12);
    aa.FieldByName(QStringLiteral("AA_TYP")).setValue(QStringLiteral("X"));
    aa.FieldByName(QStringLiteral("AA_BESTAND")).setValue(99.0);
    stamm.SetAABestand(aa);   // other types keep their balance
    EXPECT_EQ(aa.FieldByName(QStringLiteral("AA_BESTAND")).asFloat(), 99);
    // Only checks that the hook is filled; it is not called here.
    EXPECT_TRUE(stamm.SetBestand);
}

TEST_P(StockRules, LotOfAPurchaseLine)
{
    Table& pa = open(QStringLiteral("PARTIE"));
    qint64 next = 600;
    // The handler captures next by reference, so posts through this table have to happen while the
    // test body is running. A lot that already has a number keeps it.
    pa.BeforePost = [&next](kh::db::DataSet& ds) {   // the lot table's own rules
        if (ds.FieldByName(QStringLiteral("PA_NUMMER")).isNull())
            ds.FieldByName(QStringLiteral("PA_NUMMER")).setValue(next++);
        // Derives the balance before the row is written. That is why the query further down finds
        // PA_BESTAND 100 for a lot with 100 bought and nothing sold.
        UpdatePartieWerte(ds);
    };
    Table& kopf = newHeader(QStringLiteral("E"), QStringLiteral("L"));
    // The blanks around the name, and around the description below, must be gone from the lot
    // text, where a slash joins the two.
    kopf.FieldByName(QStringLiteral("BE_NAME1")).setValue(QStringLiteral("  Obsthof Müller  "));
    Table& bp = newLine("E", "L");
    // BP_PARTIE 0 means that the line has no lot yet. The quantity 100, 10 packages and value 200
    // reappear in the lot's purchase fields.
    for (const auto& [f, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"BP_HAUPTARTIKEL", "A1"}, {"BP_BELEGNUMMER", 77}, {"BP_ADRESSNR", 20001}, {"BP_POSNR", 3},
             {"BP_DATUM", QDate(2024, 3, 15)}, {"BP_LMENGE", 100.0}, {"BP_KART_ANZAHL", 10.0}, {"BP_LWERT", 200.0},
             {"BP_LPREIS", 2.0}, {"BP_ST_KG", 10.0}, {"BP_BEZEICHNUNG", QStringLiteral(" Äpfel ")},
             {"BP_EANCODE", "4000001"}, {"BP_PARTIE", 0}})
        bp.FieldByName(QLatin1String(f)).setValue(v);

    DocumentRulesContext ctx = context();
    EXPECT_FALSE(GB_PartieAnlegen(&pa, &kopf, bp, ctx));   // lot management off
    ctx.ekOptionen = QStringLiteral("0001000000000000000000000010000");   // 4 and 27
    // Options are counted from 1, so the 1 behind 48 zeros is number 49. The same line was refused
    // just above, before these options were set.
    ctx.vkOptionen = QString(48, u'0') + u'1';                            // 49

    for (const char* art : {"B", "G"}) {   // purchase orders and credit notes get no lot
        bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QString::fromLatin1(art));
        EXPECT_FALSE(GB_PartieAnlegen(&pa, &kopf, bp, ctx)) << art;
    }
    bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QStringLiteral("L"));
    // Type and options now permit a lot, so the missing lot table alone makes this call return
    // false.
    EXPECT_FALSE(GB_PartieAnlegen(nullptr, &kopf, bp, ctx));
    ASSERT_TRUE(GB_PartieAnlegen(&pa, &kopf, bp, ctx));
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), 600);
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_TEXT")).asString(), QStringLiteral("Äpfel/Obsthof Müller"));
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_EAN")).asString().trimmed(), QStringLiteral("4000001"));
    // Reads the lot back by SQL, which shows that it was posted and does not merely sit in the
    // table's edit buffer.
    kh::db::Rows row = db().select(QStringLiteral("SELECT PA_ARTIKEL, PA_EKBELEG, PA_LIEFER, PA_POSNR, PA_EKMENGE, "
                                                  "PA_EKKOLLI, PA_EKWERT, PA_EKKALK, PA_ST_KG, PA_BESTAND, PA_EKDATUM "
                                                  "FROM PARTIE WHERE PA_NUMMER = 600"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString().trimmed(), QStringLiteral("A1"));
    EXPECT_EQ(row.value(1).toInt(), 77);
    EXPECT_EQ(row.value(2).toInt(), 20001);
    EXPECT_EQ(row.value(3).toInt(), 3);
    EXPECT_EQ(row.value(4).toDouble(), 100);
    EXPECT_EQ(row.value(5).toDouble(), 10);
    EXPECT_EQ(test::toNumber(row.value(6)), 200);
    // The line price of 2 and the value per unit, 200 / 100, agree here, so this check does not
    // tell which of them PA_EKKALK is taken from.
    EXPECT_EQ(test::toNumber(row.value(7)), 2);
    EXPECT_EQ(row.value(8).toDouble(), 10);
    EXPECT_EQ(row.value(9).toDouble(), 100);
    EXPECT_EQ(row.value(10).toDate(), QDate(2024, 3, 15));
    // Lets go of the finished result before more lots are posted.
    row = kh::db::Rows();

    // A joined text longer than 80 characters is cut; without a header the
    // text is the description alone.
    bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(QString(50, u'x'));
    kopf.FieldByName(QStringLiteral("BE_NAME1")).setValue(QString(50, u'y'));
    // Creating a lot does not enter its number in the line: BP_PARTIE is still 0, so the same line
    // can create lot 601 here and 602 below.
    ASSERT_TRUE(GB_PartieAnlegen(&pa, &kopf, bp, ctx));
    // Uncut, the text would be 50 + 1 + 50 = 101 characters. The description and the slash take
    // 51, which leaves 29 for the name.
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_TEXT")).asString(), QString(50, u'x') + u'/' + QString(29, u'y'));
    ASSERT_TRUE(GB_PartieAnlegen(&pa, nullptr, bp, ctx));
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_TEXT")).asString(), QString(50, u'x'));

    // Table, header and options are those of the successful call, so only the lot number now in
    // the line causes the refusal. Unlike the earlier refusals checked here, this one is expected
    // to show a message.
    bp.FieldByName(QStringLiteral("BP_PARTIE")).setValue(600);
    prompts.texts.clear();
    EXPECT_FALSE(GB_PartieAnlegen(&pa, &kopf, bp, ctx));
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Partie bereits angelegt !")});
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM PARTIE")).toInt(), 4);   // 500, 600 to 602
}

TEST_P(StockRules, LotBalancesAndMargin)
{
    Table& pa = open(QStringLiteral("PARTIE"));
    pa.Append();
    struct Case { double ek, vk, ekw, vkw, erloes; std::optional<double> proz; };
    // Margin is sales value less purchase value, and the percentage relates it to the purchase
    // value: 250 - 200 = 50, and 50 / 200 is 25 %. A loss turns negative: -1 / 3 is stored as
    // -33.33, rounded to two places. With purchase value 0 there is no base, so no percentage is
    // expected.
    for (const Case& c : {Case{100, 40, 200, 250, 50, 25.0}, Case{10, 3, 0, 12, 12, std::nullopt},
                          Case{3, 0, 3, 2, -1, -33.33}}) {
        // A marker that no case produces itself. It must survive where the purchase value is 0,
        // which shows that the rule leaves the field alone instead of writing 0.
        pa.FieldByName(QStringLiteral("PA_ERLPROZ")).setValue(7.0);
        pa.FieldByName(QStringLiteral("PA_EKMENGE")).setValue(c.ek);
        pa.FieldByName(QStringLiteral("PA_VKMENGE")).setValue(c.vk);
        // Packages are a tenth of the quantities, so their balance is checked separately: 10 - 4 =
        // 6 in the first case.
        pa.FieldByName(QStringLiteral("PA_EKKOLLI")).setValue(c.ek / 10);
        pa.FieldByName(QStringLiteral("PA_VKKOLLI")).setValue(c.vk / 10);
        pa.FieldByName(QStringLiteral("PA_EKWERT")).setValue(c.ekw);
        pa.FieldByName(QStringLiteral("PA_VKWERT")).setValue(c.vkw);
        UpdatePartieWerte(pa);
        EXPECT_DOUBLE_EQ(pa.FieldByName(QStringLiteral("PA_BESTAND")).asFloat(), c.ek - c.vk);
        EXPECT_DOUBLE_EQ(pa.FieldByName(QStringLiteral("PA_KOLLI")).asFloat(), (c.ek - c.vk) / 10);
        EXPECT_DOUBLE_EQ(pa.FieldByName(QStringLiteral("PA_ERLOES")).asCurrency().toDouble(), c.erloes);
        EXPECT_DOUBLE_EQ(pa.FieldByName(QStringLiteral("PA_ERLPROZ")).asFloat(), c.proz.value_or(7.0));
    }
}

TEST_P(StockRules, PaymentFromItsDocument)
{
    Table& kopf = newHeader(QStringLiteral("E"), QStringLiteral("R"));
    for (const auto& [f, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"BE_NUMMER", 4711}, {"BE_ADRESSNR", 20001}, {"BE_OP", 119.0}, {"BE_NAME1", "Obsthof"},
             {"BE_NUMMER_LIEFERANT", "RE-99"}, {"BE_ZBTAGE", 10}, {"BE_ZBSK1", 2.0}, {"BE_GDI", true}})
        kopf.FieldByName(QLatin1String(f)).setValue(v);
    // Supplier and customer get different account numbers, so ZA_KTO shows which record the rule
    // has read. Neither record is posted.
    Table& li = open(QStringLiteral("LIEFER"));
    li.Append();
    li.FieldByName(QStringLiteral("LI_KDNUMMER")).setValue(QStringLiteral("K-17"));
    li.FieldByName(QStringLiteral("LI_KTO")).setValue(QStringLiteral("123456"));
    Table& kd = open(QStringLiteral("KUNDEN"));
    kd.Append();
    kd.FieldByName(QStringLiteral("KD_KTO")).setValue(QStringLiteral("999"));
    Table& za = open(QStringLiteral("ZAHLUNGEN"));

    struct Case { const char* art; const char* st; const char* text; const char* hinweis; const char* kto; bool gebucht; };
    // For art L the text joins the supplier's invoice number with our customer number there, RE-99
    // and K-17. For art K it joins the document number and the address number, 4711 and 20001. The
    // second case differs from the first only in the last option, which leaves the payment
    // unbooked.
    const Case cases[] = {
        {"L", "000000000000", "BN:RE-99/KN:K-17", "", "123456", true},
        {"L", "000000000001", "BN:RE-99/KN:K-17", "", "123456", false},   // general option 12
        {"K", "000000000000", "BN:4711/AN:20001", "", "999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.art);
        za.Append();
        za.FieldByName(QStringLiteral("ZA_ART")).setValue(QString::fromLatin1(c.art));
        DocumentRulesContext ctx = context();
        ctx.stOptionen = QString::fromLatin1(c.st);
        // The master record has to match ZA_ART: the supplier for L, the customer otherwise.
        GB_SETZAHLUNG(za, kopf, *c.art == 'L' ? static_cast<kh::db::DataSet&>(li) : kd, ctx);
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_TEXT")).asString().trimmed(), QString::fromLatin1(c.text));
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_HINWEIS")).asString().trimmed(), QString::fromLatin1(c.hinweis));
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_KTO")).asString().trimmed(), QString::fromLatin1(c.kto));
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_GEBUCHT")).asBoolean(), c.gebucht);
        EXPECT_FALSE(za.FieldByName(QStringLiteral("ZA_EXPORT")).asBoolean());
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_BELEG")).asInteger(), 4711);
        // The amount comes from the header's open amount BE_OP.
        EXPECT_DOUBLE_EQ(za.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency().toDouble(), 119);
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_TYP")).asString(), QStringLiteral("R"));
        EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_ZBTAGE")).asInteger(), 10);
        za.Cancel();
    }
    // Sales option 33 and purchase option 23 hand the name over as a note.
    DocumentRulesContext ctx = context();
    // A 1 behind 22 zeros sets purchase option 23. The cases above use the fixture's own purchase
    // options and expect an empty note.
    ctx.ekOptionen = QString(22, u'0') + u'1';
    za.Append();
    za.FieldByName(QStringLiteral("ZA_ART")).setValue(QStringLiteral("L"));
    GB_SETZAHLUNG(za, kopf, li, ctx);
    EXPECT_EQ(za.FieldByName(QStringLiteral("ZA_HINWEIS")).asString().trimmed(), QStringLiteral("Obsthof"));
    za.Cancel();
}

TEST_P(StockRules, DepositLineFromItsDepositType)
{
    // Without a WHERE clause this changes every deposit type. It has to run before the table is
    // opened below, so that the rule reads the new values.
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_SS_EK = 2, PF_SS_VK = 1, PF_ADRART = ?, PF_TAUSCHOK = ?, "
                             "PF_EAN = '400'"),
              {true, true});
    Table& pf = open(QStringLiteral("PFANDART"));
    Table& ss = open(QStringLiteral("STEUER"));
    ss.Append();
    ss.FieldByName(QStringLiteral("SS_NR")).setValue(2);
    ss.FieldByName(QStringLiteral("SS_SATZ")).setValue(19.0);
    ss.Post();
    for (const char* r : {"E", "V"}) {
        Table& bp = newLine(r, "L", "P");
        // A discount set beforehand, to show that the rule resets it to 0 for a deposit line.
        bp.FieldByName(QStringLiteral("BP_RABATT")).setValue(5.0);
        GB_NeuerPfandDatenSatz(bp, pf, ss);
        // The deposit type's number 3 is entered twice: as text in the article field and as a
        // number in BP_PFANDNR.
        EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed(), QStringLiteral("3"));
        // The direction picks the tax number: PF_SS_EK, here 2, for purchases and PF_SS_VK, here
        // 1, for sales.
        EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_SS")).asInteger(), *r == 'E' ? 2 : 1);
        EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_STSATZ")).asFloat(), 19);
        EXPECT_DOUBLE_EQ(bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).asCurrency().toDouble(), 1.5);
        EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_PFANDNR")).asInteger(), 3);
        EXPECT_TRUE(bp.FieldByName(QStringLiteral("BP_ADRART")).asBoolean());
        EXPECT_TRUE(bp.FieldByName(QStringLiteral("BP_PFART")).asBoolean());
        EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_RABATT")).asFloat(), 0);
        bp.Cancel();
    }
}

TEST_P(StockRules, BookingValuesComeFromTheLineOrItsSnapshot)
{
    Table& bp = newLine("V", "L");
    for (const auto& [f, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"BP_HAUPTARTIKEL", "A1"}, {"BP_LMENGE", 10.0}, {"BP_LWERT", 25.0}, {"BP_LAGER", true},
             {"BP_PARTIE", 500}, {"BP_BEZEICHNUNG", "Äpfel"}, {"BP_LPREIS", 2.5}})
        bp.FieldByName(QLatin1String(f)).setValue(v);
    bp.Post();
    // Taken after the post and before the edit, so it keeps quantity 10 and article A1 while the
    // record moves on.
    const QVariantList snapshot = TDMSTAMM::DatensatzSpeichern(bp);
    bp.Edit();
    bp.FieldByName(QStringLiteral("BP_LMENGE")).setValue(12.0);
    bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(QStringLiteral("A2"));
    // Without a snapshot the values come from the record as it stands, including edits not yet
    // posted: 12 and A2. With one, the same record yields the earlier 10 and A1.
    const BookingLine now = bookingLineOf(bp);
    const BookingLine before = bookingLineOf(bp, snapshot);
    EXPECT_EQ(now.lmenge, 12);
    EXPECT_EQ(before.lmenge, 10);
    EXPECT_EQ(now.hauptartikel.trimmed(), QStringLiteral("A2"));
    EXPECT_EQ(before.hauptartikel.trimmed(), QStringLiteral("A1"));
    EXPECT_EQ(before.partie, 500);
    EXPECT_TRUE(before.lager);
    EXPECT_DOUBLE_EQ(before.lwert.toDouble(), 25);
    // The booking line also carries article fields filled from the document line: BP_BEZEICHNUNG
    // arrives as AR_BEZEICHNUNG, and the price 2.5 of this sales line as AR_VKPREIS.
    EXPECT_EQ(before.stockArticle.value(QStringLiteral("AR_BEZEICHNUNG")).toString().trimmed(), QStringLiteral("Äpfel"));
    EXPECT_DOUBLE_EQ(test::toNumber(before.stockArticle.value(QStringLiteral("AR_VKPREIS"))), 2.5);
    bp.Cancel();
}

// TEST_P only defines the tests; they run once they are instantiated with parameters.
KH_INSTANTIATE_DB_TEST(StockRules);

} // namespace
