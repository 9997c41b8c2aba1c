// Customers, suppliers, delivery addresses and articles copied into documents,
// and the look-ups of VAT rate, currency and packaging levy, stored on each engine.
#include "documents/rules/MasterDataCopy.h"
#include "documents/tests/DocumentsFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::Table;

namespace {

// Drives the GB_ copy and look-up routines against a test database: master rows are inserted, the
// tables opened, and a routine called on a header or line that is still being edited. Where
// storage matters, the record is posted and read back, so a value the column cannot hold would
// show up; elsewhere the pending record is checked directly and then cancelled. The routines read
// the current row of the master table they are given, so the tests insert a single row, locate
// one, or clear the table first. The helpers shorten field access, and the macro at the end
// supplies the parameters the tests run with.
class MasterDataCopy : public kh::test::DocumentsDbTest
{
protected:
    void insert(const QString& table, const QVariantMap& values)
    {
        kh::test::insertRow(db(), table, values);
    }
    // The name goes through fromLatin1, so pass plain ASCII column names here; a UTF-8 umlaut in
    // the literal would be misread. The same holds for the three readers below.
    QString str(Table& t, const char* f) { return t.FieldByName(QString::fromLatin1(f)).asString(); }
    double num(Table& t, const char* f) { return t.FieldByName(QString::fromLatin1(f)).asFloat(); }
    qint64 whole(Table& t, const char* f) { return t.FieldByName(QString::fromLatin1(f)).asInteger(); }
    bool yes(Table& t, const char* f) { return t.FieldByName(QString::fromLatin1(f)).asBoolean(); }

    // Posts the header and reads it back.
    Table& stored(Table& be)
    {
        // Post comes before the reopening, otherwise the new row would not be in the result.
        // Continue with the returned table, not with the one passed in.
        be.Post();
        Table& back = open(QStringLiteral("BELEG"));
        // Headers from earlier loop passes can still be in the table, so this relies on the row
        // just posted sorting last.
        back.Last();
        return back;
    }
};

const QString kIln30 = QStringLiteral("400123456789012345678901234567");         // 30 characters
// Each ß takes two bytes in UTF-8, so this value also shows that non-ASCII text survives the trip
// through the column.
const QString kStrasse40 = QStringLiteral("Großmarktstraße 1234567890123456789012"); // 40 characters
// Joined with the two-letter country key it gives 22 characters in BE_USTNUMMER.
const QString kUstId20 = QStringLiteral("12345678901234567890");

// Header columns are not always named after their source: KD_NUMMER goes to BE_ADRESSNR,
// KD_WAEHRUNG to BE_WAEHRKZ and KD_EG_UST_ID to BE_USTNUMMER. Related columns hold different
// values (30, 10 and 20 days, for instance), so a mixed-up pair would fail.
TEST_P(MasterDataCopy, CustomerFillsTheHeaderAndItsWidestValuesAreStored)
{
    insert("KUNDEN", {{"KD_NUMMER", 10042}, {"KD_ADRGR", 3}, {"KD_NAME1", "Obsthof Meier"}, {"KD_NAME2", "Inh. A. Meier"},
                      {"KD_STRASSE", kStrasse40}, {"KD_LKZ", "D"}, {"KD_PLZ", "20457"}, {"KD_ORT", "Hamburg"},
                      {"KD_ENTSORGUNG", 1.5}, {"KD_VERGUETUNG", 2.5}, {"KD_PROVISION", 3.0}, {"KD_RABATT", 4.0},
                      {"KD_TOUR", "T1"}, {"KD_BEM1", "Bem eins"}, {"KD_BEM2", "Bem zwei"}, {"KD_VERSANDART", 2},
                      {"KD_ZB", 5}, {"KD_WAEHRUNG", 3}, {"KD_MITARBEITER", 7}, {"KD_ZAHLART", 4}, {"KD_ZBTAGE", 30},
                      {"KD_ZBTAGE1", 10}, {"KD_ZBSK1", 2.0}, {"KD_ZBTAGE2", 20}, {"KD_ZBSK2", 1.0},
                      {"KD_STEUERNUMMER", "22/123/45678"}, {"KD_ILN", kIln30}, {"KD_LAENDERSCHLUESSEL", "DE"},
                      {"KD_EG_UST_ID", kUstId20}, {"KD_STEUERART", "E"}, {"KD_BUTTON", "1000000000"},
                      {"KD_KZ1", "A"}, {"KD_KZ2", "B"}});
    // Opened after the insert; the only customer is then the current row, which the copy reads.
    Table& kd = open(QStringLiteral("KUNDEN"));
    Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    GB_KundenZuweisen(be, kd);
    Table& back = stored(be);

    EXPECT_EQ(whole(back, "BE_ADRESSNR"), 10042);
    EXPECT_EQ(whole(back, "BE_ADRGR"), 3);
    EXPECT_EQ(str(back, "BE_NAME1"), QStringLiteral("Obsthof Meier"));
    EXPECT_EQ(str(back, "BE_NAME2"), QStringLiteral("Inh. A. Meier"));
    EXPECT_EQ(str(back, "BE_STRASSE"), kStrasse40);
    EXPECT_EQ(str(back, "BE_LKZ"), QStringLiteral("D"));
    EXPECT_EQ(str(back, "BE_PLZ"), QStringLiteral("20457"));
    EXPECT_EQ(str(back, "BE_ORT"), QStringLiteral("Hamburg"));
    EXPECT_DOUBLE_EQ(num(back, "BE_ENTSORGUNG"), 1.5);
    EXPECT_DOUBLE_EQ(num(back, "BE_VERGUETUNG"), 2.5);
    EXPECT_DOUBLE_EQ(num(back, "BE_PROVISION"), 3.0);
    EXPECT_DOUBLE_EQ(num(back, "BE_RABATT"), 4.0);
    EXPECT_EQ(str(back, "BE_TOUR"), QStringLiteral("T1"));
    EXPECT_EQ(str(back, "BE_BEM1"), QStringLiteral("Bem eins"));
    EXPECT_EQ(str(back, "BE_BEM2"), QStringLiteral("Bem zwei"));
    EXPECT_EQ(whole(back, "BE_VERSANDART"), 2);
    EXPECT_EQ(whole(back, "BE_ZB"), 5);
    EXPECT_EQ(whole(back, "BE_WAEHRKZ"), 3);
    EXPECT_EQ(whole(back, "BE_MITARBEITER"), 7);
    EXPECT_EQ(whole(back, "BE_ZAHLART"), 4);
    EXPECT_EQ(whole(back, "BE_ZBTAGE"), 30);
    EXPECT_EQ(whole(back, "BE_ZBTAGE1"), 10);
    EXPECT_EQ(whole(back, "BE_ZBTAGE2"), 20);
    EXPECT_DOUBLE_EQ(num(back, "BE_ZBSK1"), 2.0);
    EXPECT_DOUBLE_EQ(num(back, "BE_ZBSK2"), 1.0);
    EXPECT_EQ(str(back, "BE_STEUERNUMMER"), QStringLiteral("22/123/45678"));
    EXPECT_EQ(str(back, "BE_ILN"), kIln30);
    // The country key is put directly in front of the ID, with no separator.
    EXPECT_EQ(str(back, "BE_USTNUMMER"), QStringLiteral("DE") + kUstId20);
    EXPECT_EQ(str(back, "BE_STEUERART"), QStringLiteral("E"));
    EXPECT_EQ(str(back, "BE_BUTTON"), QStringLiteral("1000000000"));
    EXPECT_EQ(str(back, "BE_KZ1"), QStringLiteral("A"));
    EXPECT_EQ(str(back, "BE_KZ2"), QStringLiteral("B"));
}

// A currency key of 0 in the master data counts as not named and leaves the header's key alone;
// any stored key, here 4, replaces it. The VAT ID gets the country key as a prefix, and with an
// empty key it is the bare number.
TEST_P(MasterDataCopy, CurrencyKeyOnlyWhenNamedAndVatIdWithoutCountryKey)
{
    insert("KUNDEN", {{"KD_NUMMER", 1}, {"KD_WAEHRUNG", 0}, {"KD_LAENDERSCHLUESSEL", ""}, {"KD_EG_UST_ID", "123"}});
    insert("LIEFER", {{"LI_NUMMER", 2}, {"LI_WAEHRUNG", 0}, {"LI_LAENDERSCHLUESSEL", "NL"}, {"LI_EG_UST_ID", "9"}});
    insert("LIEFER", {{"LI_NUMMER", 3}, {"LI_WAEHRUNG", 4}});
    Table& kd = open(QStringLiteral("KUNDEN"));
    Table& li = open(QStringLiteral("LIEFER"));

    Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    // A preset of 2 differs from the customer's 0, so an unconditional copy would be noticed.
    be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(2);
    GB_KundenZuweisen(be, kd);
    EXPECT_EQ(whole(be, "BE_WAEHRKZ"), 2);
    EXPECT_EQ(str(be, "BE_USTNUMMER"), QStringLiteral("123"));
    // Drops the pending header before the next one is started; nothing of this test needs storing.
    be.Cancel();

    Table& ek = newHeader(QStringLiteral("E"), QStringLiteral("R"));
    ek.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(2);
    // Two suppliers exist, so the cursor must be placed first. ASSERT rather than EXPECT, because
    // a failed search would copy some other row and make the checks below meaningless.
    ASSERT_TRUE(li.Locate(QStringLiteral("LI_NUMMER"), 2));
    GB_LieferantenZuweisen(ek, li);
    EXPECT_EQ(whole(ek, "BE_WAEHRKZ"), 2);
    EXPECT_EQ(str(ek, "BE_USTNUMMER"), QStringLiteral("NL9"));
    ASSERT_TRUE(li.Locate(QStringLiteral("LI_NUMMER"), 3));
    // Second copy onto the same pending header: supplier 3 names currency 4, which overwrites the
    // 2 that supplier 2 left in place.
    GB_LieferantenZuweisen(ek, li);
    EXPECT_EQ(whole(ek, "BE_WAEHRKZ"), 4);
    ek.Cancel();
}

// The supplier copy must leave BE_TOUR and BE_KZ1 as they were, unlike the customer copy, which
// fills both from the master row.
TEST_P(MasterDataCopy, SupplierFillsThePurchaseHeaderButNotTourOrMarks)
{
    insert("LIEFER", {{"LI_NUMMER", 50007}, {"LI_ADRGR", 2}, {"LI_NAME1", "Erzeuger Gmbh"}, {"LI_STRASSE", "Feldweg 1"},
                      {"LI_PLZ", "12345"}, {"LI_ORT", "Dorf"}, {"LI_LKZ", "D"}, {"LI_ENTSORGUNG", 1.0},
                      {"LI_VERGUETUNG", 2.0}, {"LI_RABATT", 3.0}, {"LI_PROVISION", 4.0}, {"LI_BEM1", "b1"},
                      {"LI_BEM2", "b2"}, {"LI_ZB", 6}, {"LI_VERSANDART", 1}, {"LI_WAEHRUNG", 1}, {"LI_MITARBEITER", 9},
                      {"LI_ZAHLART", 2}, {"LI_ZBTAGE", 14}, {"LI_ZBTAGE1", 7}, {"LI_ZBSK1", 3.0}, {"LI_ZBTAGE2", 10},
                      {"LI_ZBSK2", 1.5}, {"LI_ILN", kIln30}, {"LI_STEUERNUMMER", "S1"}, {"LI_STEUERART", "N"},
                      {"LI_BUTTON", "0100000000"}});
    Table& li = open(QStringLiteral("LIEFER"));
    Table& be = newHeader(QStringLiteral("E"), QStringLiteral("L"));
    // Presets that do not occur in the supplier row. If the copy cleared or overwrote them, the
    // last two checks would fail.
    be.FieldByName(QStringLiteral("BE_TOUR")).setValue(QStringLiteral("ALT"));
    be.FieldByName(QStringLiteral("BE_KZ1")).setValue(QStringLiteral("X"));
    GB_LieferantenZuweisen(be, li);
    Table& back = stored(be);

    EXPECT_EQ(whole(back, "BE_ADRESSNR"), 50007);
    EXPECT_EQ(whole(back, "BE_ADRGR"), 2);
    EXPECT_EQ(str(back, "BE_NAME1"), QStringLiteral("Erzeuger Gmbh"));
    EXPECT_EQ(str(back, "BE_STRASSE"), QStringLiteral("Feldweg 1"));
    EXPECT_DOUBLE_EQ(num(back, "BE_RABATT"), 3.0);
    EXPECT_DOUBLE_EQ(num(back, "BE_PROVISION"), 4.0);
    EXPECT_EQ(str(back, "BE_BEM2"), QStringLiteral("b2"));
    EXPECT_EQ(whole(back, "BE_ZB"), 6);
    EXPECT_EQ(whole(back, "BE_MITARBEITER"), 9);
    EXPECT_EQ(whole(back, "BE_ZBTAGE1"), 7);
    EXPECT_DOUBLE_EQ(num(back, "BE_ZBSK2"), 1.5);
    EXPECT_EQ(str(back, "BE_ILN"), kIln30);
    EXPECT_EQ(str(back, "BE_STEUERNUMMER"), QStringLiteral("S1"));
    EXPECT_EQ(str(back, "BE_BUTTON"), QStringLiteral("0100000000"));
    EXPECT_EQ(str(back, "BE_TOUR"), QStringLiteral("ALT"));
    EXPECT_EQ(str(back, "BE_KZ1"), QStringLiteral("X"));
}

// LA_ID is text while BE_LIEFADR is a number, so the copy has to convert it, and an ID that does
// not convert gives 0. The freight is text as well and is read with a decimal comma: "12,5"
// becomes 12.5 and an empty text 0.
TEST_P(MasterDataCopy, DeliveryAddressReferenceTourAndFreight)
{
    struct Case
    {
        // The first three members are the texts stored in the address row; the last three are what
        // the header must hold afterwards.
        const char* id;
        const char* tour;
        const char* fracht;
        qint64 liefadr;
        const char* tourDanach;
        double frachtDanach;
    };
    // " 4 " shows that blanks around the number are ignored. 99999999999 consists of digits only
    // but lies above 2147483647, the largest signed 32-bit value, and counts as no number.
    const Case cases[] = {
        {"17", "T9", "12,5", 17, "T9", 12.5},
        {" 4 ", "", "", 4, "KD", 0},      // an empty tour keeps the customer's
        {"A7", "T2", "3", 0, "T2", 3},     // no number: no reference (not the customer number)
        {"", "T2", "3", 0, "T2", 3},
        {"99999999999", "T2", "3", 0, "T2", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LA_ID '") + c.id + "'");
        // The copy reads the current row, so the address of the previous case has to go before the
        // next one is inserted.
        db().exec(QStringLiteral("DELETE FROM LIEFERADRESSEN"));
        insert("LIEFERADRESSEN", {{"LA_ID", c.id}, {"LA_KDNR", 10042}, {"LA_TOUR", c.tour}, {"LA_FRACHT", c.fracht},
                                  {"LA_NAME1", "Filiale"}, {"LA_NAME2", "Nord"}, {"LA_STRASSE", kStrasse40},
                                  {"LA_LKZ", "D"}, {"LA_PLZ", "24103"}, {"LA_ORT", "Kiel"}, {"LA_ILN", "4001"},
                                  {"LA_BEM1", "Rampe 3"}, {"LA_BEM2", "ab 6 Uhr"}});
        Table& la = open(QStringLiteral("LIEFERADRESSEN"));
        Table& be = newHeader(QStringLiteral("V"), QStringLiteral("L"));
        be.FieldByName(QStringLiteral("BE_TOUR")).setValue(QStringLiteral("KD"));
        // An old reference of 55 shows that an unusable ID actively resets the field to 0 instead
        // of leaving the earlier address in place.
        be.FieldByName(QStringLiteral("BE_LIEFADR")).setValue(55);
        GB_LieferadresseZuweisen(be, la);
        Table& back = stored(be);
        EXPECT_EQ(whole(back, "BE_LIEFADR"), c.liefadr);
        EXPECT_EQ(str(back, "BE_TOUR"), QString::fromLatin1(c.tourDanach));
        EXPECT_DOUBLE_EQ(num(back, "BE_L_FRACHT"), c.frachtDanach);
        EXPECT_EQ(str(back, "BE_L_NAME1"), QStringLiteral("Filiale"));
        EXPECT_EQ(str(back, "BE_L_NAME2"), QStringLiteral("Nord"));
        EXPECT_EQ(str(back, "BE_L_STRASSE"), kStrasse40);
        EXPECT_EQ(str(back, "BE_L_LKZ"), QStringLiteral("D"));
        EXPECT_EQ(str(back, "BE_L_PLZ"), QStringLiteral("24103"));
        EXPECT_EQ(str(back, "BE_L_ORT"), QStringLiteral("Kiel"));
        EXPECT_EQ(str(back, "BE_L_ILN"), QStringLiteral("4001"));
        // The two remarks of the address go to BE_BEM3 and BE_BEM4; BE_BEM1 and BE_BEM2 are the
        // ones the customer and supplier copies fill.
        EXPECT_EQ(str(back, "BE_BEM3"), QStringLiteral("Rampe 3"));
        EXPECT_EQ(str(back, "BE_BEM4"), QStringLiteral("ab 6 Uhr"));
    }
}

// A main article with everything set; lager says whether it is stock-kept.
QVariantMap hauptartikel(bool lager, const char* art = "S")
{
    // The purchase and sales variants differ on purpose (HA_KSTEK 100 against HA_KSTVK 200,
    // HA_SS_EK 1 against HA_SS_VK 2), so a test can tell from the line which one was taken.
    return {{"HA_ARTIKELNUMMER", "APFEL"}, {"HA_BEZEICHNUNG", "Apfel Elstar"},
            {"HA_HANDELSKLASSE", "Klasse I extra ausgesuchte Qualitaet 40"}, {"HA_HERKUNFT", "Altes Land"},
            {"HA_VERSLAND", "DE"}, {"HA_ULAND", "NL"}, {"HA_REGION", "NDS"}, {"HA_PFANDNR", 4}, {"HA_STCK_KG", 12.5},
            {"HA_PROVISION", 3.0}, {"HA_WGR", 11}, {"HA_KALIBER", 70.0}, {"HA_LAGER", lager}, {"HA_ART", art},
            {"HA_KULTURCODE", "AP"}, {"HA_FRACHTGR", 2}, {"HA_QUALISTUFE", 1}, {"HA_SOCKELHALLE", 0.85},
            {"HA_KJEP", 40.0}, {"HA_GEWICHT", 13.0}, {"HA_PREISART", 1}, {"HA_EKPREIS", 0.6125},
            {"HA_ADR_VERFOLGUNG", true}, {"HA_LAGERART", 2}, {"HA_EANCODE", "4001234567890"}, {"HA_KSTEK", 100},
            {"HA_KSTVK", 200}, {"HA_KART", "WE"}, {"HA_KTR", "KTR1"}, {"HA_KOLLIPREIS", 7.5},
            {"HA_GPMATERIAL", "PPK"}, {"HA_GEWSTCK", 0.25}, {"HA_SS_EK", 1}, {"HA_SS_VK", 2}};
}

// BP_LAGER comes either from the header's BE_LAGER or from the article's HA_LAGER. The two flags
// are opposite in each case, so the result alone tells which source was used.
TEST_P(MasterDataCopy, StockEffectOfAnArticleLineFollowsItsDocumentWhereTheDocumentDecides)
{
    struct Case
    {
        const char* richtung;
        const char* art;
        bool barverkauf;
        bool beLager;
        bool haLager;
        // Expected BP_LAGER after the copy.
        bool bpLager;
    };
    // Compare the two V/R rows: both have BE_LAGER false and HA_LAGER true, and only the cash-sale
    // flag differs. With it the line gets false from the document, without it true from the
    // article. The V/L rows form the same pair with the flags swapped.
    const Case cases[] = {
        // complaints, orders and cash sales: as the document
        {"V", "K", false, false, true, false},
        {"V", "K", false, true, false, true},
        {"V", "F", false, false, true, false},
        {"V", "F", false, true, false, true},
        {"V", "R", true, false, true, false},
        {"V", "L", true, true, false, true},
        {"E", "K", false, false, true, false},
        {"E", "K", false, true, false, true},
        // everything else: as the article
        {"V", "R", false, false, true, true},
        {"V", "L", false, true, false, false},
        {"E", "R", false, true, false, false},
        // the cash-sale flag belongs to sales entry
        {"E", "L", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.richtung) + c.art + " bar " + std::to_string(c.barverkauf) + " BE_LAGER "
                     + std::to_string(c.beLager) + " HA_LAGER " + std::to_string(c.haLager));
        // Leaves the article of this case as the only row, so it is the current one when the table
        // is opened.
        db().exec(QStringLiteral("DELETE FROM HAUPTARTIKEL"));
        insert("HAUPTARTIKEL", hauptartikel(c.haLager));
        Table& ha = open(QStringLiteral("HAUPTARTIKEL"));
        Table& be = newHeader(QString::fromLatin1(c.richtung), QString::fromLatin1(c.art));
        be.FieldByName(QStringLiteral("BE_LAGER")).setValue(c.beLager);
        Table& bp = open(QStringLiteral("BELEGPOS"));
        bp.Append();
        // Direction and type are set on the line as well as on the header, so both describe the
        // same document when the rule is applied.
        bp.FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QString::fromLatin1(c.richtung));
        bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QString::fromLatin1(c.art));
        // A fresh context for each case, so the cash-sale flag of one case cannot carry over into
        // the next.
        DocumentRulesContext ctx = context();
        ctx.barverkauf = c.barverkauf;
        // The header is passed as a pointer and is not posted yet; BE_LAGER is taken from its
        // pending values. Calls without a header leave this argument out.
        GB_Hauptzuweisen(bp, ha, ctx, &be);
        EXPECT_EQ(yes(bp, "BP_LAGER"), c.bpLager);
        // Line and header are both discarded, so the next case can start new ones without leaving
        // rows behind.
        bp.Cancel();
        be.Cancel();
    }
}

// The header is a sales header in both passes; only BP_KENNZEICHEN of the line changes. The
// differences checked below therefore follow the line, not the header.
TEST_P(MasterDataCopy, MainArticleIntoSalesAndPurchaseLines)
{
    insert("HAUPTARTIKEL", hauptartikel(true));
    // The only tax row has number 2, which matches the sales variant of the article but not the
    // purchase variant.
    insert("STEUER", {{"SS_NR", 2}, {"SS_SATZ", 7.0}});
    Table& ha = open(QStringLiteral("HAUPTARTIKEL"));
    Table& steuer = open(QStringLiteral("STEUER"));
    Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10042);
    be.Post();

    for (const char* richtung : {"V", "E"}) {
        SCOPED_TRACE(richtung);
        // Wrapped in QByteArray to compare the text; == on two char pointers would compare
        // addresses.
        const bool vk = QByteArray(richtung) == "V";
        Table& bp = open(QStringLiteral("BELEGPOS"));
        bp.Append();
        bp.FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QString::fromLatin1(richtung));
        bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QStringLiteral("R"));
        GB_HauptArtikelzuweisen(be, bp, ha, steuer, context());
        bp.Post();
        Table& back = open(QStringLiteral("BELEGPOS"));
        // In the second pass the sales line is already stored, so the check has to move to the
        // line added last.
        back.Last();
        EXPECT_EQ(str(back, "BP_HAUPTARTIKEL"), QStringLiteral("APFEL"));
        EXPECT_EQ(str(back, "BP_BEZEICHNUNG"), QStringLiteral("Apfel Elstar"));
        EXPECT_EQ(str(back, "BP_HANDELSKLASSE"), QStringLiteral("Klasse I extra ausgesuchte Qualitaet 40"));
        EXPECT_EQ(str(back, "BP_HERKUNFT"), QStringLiteral("Altes Land"));
        EXPECT_EQ(str(back, "BP_VERSLAND"), QStringLiteral("DE"));
        EXPECT_EQ(str(back, "BP_ULAND"), QStringLiteral("NL"));
        EXPECT_EQ(str(back, "BP_REGION"), QStringLiteral("NDS"));
        EXPECT_EQ(whole(back, "BP_PFANDNR"), 4);
        EXPECT_DOUBLE_EQ(num(back, "BP_ST_KG"), 12.5);
        EXPECT_DOUBLE_EQ(num(back, "BP_PROVISION"), 3.0);
        EXPECT_EQ(whole(back, "BP_WGR"), 11);
        EXPECT_DOUBLE_EQ(num(back, "BP_KALIBER"), 70.0);
        EXPECT_EQ(str(back, "BP_ART"), QStringLiteral("S"));
        EXPECT_EQ(str(back, "BP_KULTURCODE"), QStringLiteral("AP"));
        EXPECT_EQ(whole(back, "BP_FRACHTGR"), 2);
        EXPECT_EQ(whole(back, "BP_QUALISTUFE"), 1);
        EXPECT_DOUBLE_EQ(num(back, "BP_SOCKELHALLE"), 0.85);
        EXPECT_EQ(whole(back, "BP_KJEP"), 40);
        EXPECT_DOUBLE_EQ(num(back, "BP_GEWICHT"), 13.0);
        EXPECT_EQ(whole(back, "BP_PREISART"), 1);
        // Currency counts in ten-thousandths, so 0.6125 is the raw value 6125. Comparing the raw
        // value shows that no decimal place was lost.
        EXPECT_EQ(back.FieldByName(QStringLiteral("BP_EKPREIS")).asCurrency(), Currency::fromRaw(6125));
        EXPECT_TRUE(yes(back, "BP_ADRART"));
        EXPECT_EQ(whole(back, "BP_LAGERART"), 2);
        EXPECT_EQ(str(back, "BP_EANCODE"), QStringLiteral("4001234567890"));
        // Sales lines take HA_KSTVK, purchase lines HA_KSTEK.
        EXPECT_EQ(whole(back, "BP_KST"), vk ? 200 : 100);
        EXPECT_EQ(str(back, "BP_KART"), QStringLiteral("WE"));
        EXPECT_EQ(str(back, "BP_KTR"), QStringLiteral("KTR1"));
        EXPECT_DOUBLE_EQ(num(back, "BP_KOLLIPREIS"), 7.5);
        // packaging levy only on sales lines
        EXPECT_EQ(str(back, "BP_DSDNR"), vk ? QStringLiteral("PPK") : QString());
        // On the purchase line the levy fields stay unfilled and read back as empty text and 0.
        EXPECT_DOUBLE_EQ(num(back, "BP_DSDFAKT"), vk ? 0.25 : 0.0);
        EXPECT_EQ(whole(back, "BP_ADRESSNR"), 10042);
        // The purchase line gets key 1 although the tax table has no such row, and its rate is
        // still 7.0.
        EXPECT_EQ(whole(back, "BP_SS"), vk ? 2 : 1);
        // the rate of the tax table's current row, which is not searched
        EXPECT_DOUBLE_EQ(num(back, "BP_STSATZ"), 7.0);
    }
}

// For an article of type "K" four percentages of the line are set to 0. The article itself carries
// a commission of 3.0, which other types pass on to the line, so the clearing has to win over that
// copy.
TEST_P(MasterDataCopy, CostArticleClearsTheLinePercentages)
{
    insert("HAUPTARTIKEL", hauptartikel(true, "K"));
    Table& ha = open(QStringLiteral("HAUPTARTIKEL"));
    Table& bp = open(QStringLiteral("BELEGPOS"));
    bp.Append();
    bp.FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QStringLiteral("V"));
    bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QStringLiteral("R"));
    // Values other than 0 beforehand, so that untouched fields cannot pass for cleared ones.
    for (const char* f : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION"})
        bp.FieldByName(QString::fromLatin1(f)).setValue(5.0);
    GB_Hauptzuweisen(bp, ha, context());
    EXPECT_EQ(str(bp, "BP_ART"), QStringLiteral("K"));
    for (const char* f : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION"})
        EXPECT_DOUBLE_EQ(num(bp, f), 0.0) << f;
    bp.Cancel();
}

// The ARTIKEL counterpart of the main article copy, with AR_ columns as the source. The line is
// checked while still pending, so this covers the assignment, not the storage.
TEST_P(MasterDataCopy, StockArticleIntoLine)
{
    insert("ARTIKEL", {{"AR_ARTIKELNUMMER", "BIRNE"}, {"AR_BEZEICHNUNG", "Birne"}, {"AR_STCK_KG", 6.0}, {"AR_WGR", 12},
                       {"AR_ART", "S"}, {"AR_GEWICHT", 7.0}, {"AR_PREISART", 0}, {"AR_EKPREIS", 1.25},
                       {"AR_LAGERART", 1}, {"AR_KOLLIPREIS", 9.0}});
    insert("STEUER", {{"SS_NR", 1}, {"SS_SATZ", 19.0}});
    Table& ar = open(QStringLiteral("ARTIKEL"));
    Table& steuer = open(QStringLiteral("STEUER"));
    Table& be = newHeader(QStringLiteral("V"), QStringLiteral("L"));
    // The header is never posted here; the line's BP_ADRESSNR must come from its pending value.
    be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10077);
    Table& bp = open(QStringLiteral("BELEGPOS"));
    bp.Append();
    // Set to false first, because the inserted article names no value for this flag: the true
    // checked below has to come from the copy itself.
    bp.FieldByName(QStringLiteral("BP_ADRART")).setValue(false);
    GB_Artikelzuweisen(be, bp, ar, steuer);
    EXPECT_EQ(str(bp, "BP_HAUPTARTIKEL"), QStringLiteral("BIRNE"));
    EXPECT_EQ(str(bp, "BP_BEZEICHNUNG"), QStringLiteral("Birne"));
    EXPECT_DOUBLE_EQ(num(bp, "BP_ST_KG"), 6.0);
    EXPECT_EQ(whole(bp, "BP_WGR"), 12);
    EXPECT_EQ(str(bp, "BP_ART"), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(num(bp, "BP_GEWICHT"), 7.0);
    EXPECT_EQ(whole(bp, "BP_PREISART"), 0);
    EXPECT_DOUBLE_EQ(num(bp, "BP_EKPREIS"), 1.25);
    EXPECT_EQ(whole(bp, "BP_LAGERART"), 1);
    EXPECT_DOUBLE_EQ(num(bp, "BP_KOLLIPREIS"), 9.0);
    EXPECT_EQ(whole(bp, "BP_ADRESSNR"), 10077);
    EXPECT_DOUBLE_EQ(num(bp, "BP_STSATZ"), 19.0);
    EXPECT_TRUE(yes(bp, "BP_ADRART"));
    bp.Cancel();
}

// A table that is not open and a key that is not found raise no error. The rate and the levy then
// come back as zero; the currency look-up sets a factor of 1 for a closed table and leaves the
// header alone for an unknown key.
TEST_P(MasterDataCopy, LookUpsOfRateCurrencyAndPackagingLevy)
{
    insert("STEUER", {{"SS_NR", 1}, {"SS_SATZ", 19.0}});
    insert("STEUER", {{"SS_NR", 2}, {"SS_SATZ", 7.0}});
    insert("WAEHRUNG", {{"WA_NR", 3}, {"WA_FAKTOR", 7.4604}, {"WA_KUEZEL", "DKK"}, {"WA_EUROKZ", false}, {"WA_NK", 2}});
    insert("GRUENERPUNKT", {{"GP_MATNR", "PPK"}, {"GP_DMKG", 0.1234}});

    // Constructed but never opened, to reach the branch for a closed table. Key 2 does exist in
    // the database, so the 0.0 comes from the table's state, not from a missing row.
    Table steuerZu(db(), QStringLiteral("STEUER"));
    EXPECT_DOUBLE_EQ(GB_SetSteuersatz(steuerZu, 2), 0.0);
    Table& steuer = open(QStringLiteral("STEUER"));
    EXPECT_DOUBLE_EQ(GB_SetSteuersatz(steuer, 2), 7.0);
    // The look-up leaves the cursor on the row it found. This matters to callers, because the main
    // article copy takes its rate from the current tax row.
    EXPECT_EQ(steuer.FieldByName(QStringLiteral("SS_NR")).asInteger(), 2);
    // An unknown key gives 0.0, not the 7.0 of the row found just before.
    EXPECT_DOUBLE_EQ(GB_SetSteuersatz(steuer, 9), 0.0);

    Table waehrungZu(db(), QStringLiteral("WAEHRUNG"));
    Table& waehrung = open(QStringLiteral("WAEHRUNG"));
    Table& be = newHeader(QStringLiteral("V"), QStringLiteral("R"));
    be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(3);
    // With the currency table closed the factor becomes 1, which leaves amounts unchanged when
    // they are multiplied or divided by it.
    GB_SetWaehrung(waehrungZu, be);
    EXPECT_DOUBLE_EQ(num(be, "BE_WAEHRFAKT"), 1.0);
    // The same header with the table open: the factor of 1 is replaced, and short name, euro flag
    // and number of decimals are filled from the row with key 3.
    GB_SetWaehrung(waehrung, be);
    EXPECT_DOUBLE_EQ(num(be, "BE_WAEHRFAKT"), 7.4604);
    EXPECT_EQ(str(be, "BE_WAEHRBEZ"), QStringLiteral("DKK"));
    EXPECT_FALSE(yes(be, "BE_WAEHREURO"));
    EXPECT_EQ(whole(be, "BE_WAEHRNK"), 2);
    // a key the table lacks changes nothing
    be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(8);
    // The caller gets no sign of the failed search; the header keeps the DKK values beside the new
    // key 8.
    GB_SetWaehrung(waehrung, be);
    EXPECT_DOUBLE_EQ(num(be, "BE_WAEHRFAKT"), 7.4604);
    EXPECT_EQ(str(be, "BE_WAEHRBEZ"), QStringLiteral("DKK"));
    EXPECT_FALSE(yes(be, "BE_WAEHREURO"));
    EXPECT_EQ(whole(be, "BE_WAEHRNK"), 2);
    // the factor is stored as it is (a DM-era factor keeps all its places)
    be.FieldByName(QStringLiteral("BE_WAEHRFAKT")).setValue(1.95583);
    // Five decimals are the point here: a column or type with four, such as Currency, would turn
    // 1.95583 into 1.9558.
    Table& back = stored(be);
    EXPECT_DOUBLE_EQ(num(back, "BE_WAEHRFAKT"), 1.95583);

    Table gpZu(db(), QStringLiteral("GRUENERPUNKT"));
    EXPECT_EQ(GB_SetDSDDaten(gpZu, QStringLiteral("PPK")), Currency());
    Table& gp = open(QStringLiteral("GRUENERPUNKT"));
    // 0.1234 in ten-thousandths is the raw value 1234, so the four places arrive without rounding.
    EXPECT_EQ(GB_SetDSDDaten(gp, QStringLiteral("PPK")), Currency::fromRaw(1234));
    EXPECT_EQ(GB_SetDSDDaten(gp, QStringLiteral("ALU")), Currency());

    // Errors carry the routine's tag.
    Table& falsch = open(QStringLiteral("STEUER"));
    // The tax table lacks the currency columns, so the look-up must throw even though the table is
    // open.
    try {
        GB_SetWaehrung(falsch, be);
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test,
        // so the handler below does not swallow it.
        FAIL();
    } catch (const std::exception& e) {
        // Only the start of the message is compared, since the text after the tag may differ
        // between engines.
        EXPECT_TRUE(errorMessage(e).startsWith(QStringLiteral("STD-(20)")));
    }
}

// TEST_P bodies run only when the suite is instantiated; without this line none of the tests above
// would execute.
KH_INSTANTIATE_DB_TEST(MasterDataCopy);

} // namespace
