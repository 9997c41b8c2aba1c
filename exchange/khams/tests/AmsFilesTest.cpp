// The AMS files on both engines against records written by hand from the
// two record layouts: field positions and widths, the producer rules with
// and without the switch list, deposit codes, sales amounts, credit notes,
// the totals, an empty period, the error tags and the old file kept whole
// when a build fails.
#include "exchange/khams/rules/TDMAMS.h"

#include "core/app/ErrorTags.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khams;

namespace {

// An unreadable file comes back as the text <missing> rather than as nothing, so a test that
// expects an empty file cannot pass when no file was written at all.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A record from its pieces, each given with the width the layout gives it.
QByteArray record(std::initializer_list<std::pair<const char*, int>> pieces)
{
    QString line;
    // The last argument of leftJustified cuts a longer text, so a piece takes exactly its width
    // and cannot shift the fields behind it.
    for (const auto& [text, width] : pieces)
        line += QString::fromUtf8(text).leftJustified(width, QLatin1Char(' '), true);
    // In the ANSI form the umlauts take one byte each, so byte offsets into a record equal its
    // character positions. The line end adds two bytes: 344 become 346 and 232 become 234.
    return toAnsi(line) + "\r\n";
}

TEST(AmsRules, ProducerNumbersArticleAndDepositCodes)
{
    ErzeugerSwitch sw;
    sw.set("77050", "9999");
    struct Case { const char* nummer; const ErzeugerSwitch* sw; const char* ernte; const char* verkauf; };
    // Without a list 77050, 77040 and 80100 have fixed numbers, while others lose their first
    // digit: 12345 gives 2345 and 123 gives 23. With a list the fixed numbers no longer apply:
    // 77040 has no entry and is cut to 7040 instead of becoming 7120. The sales number then also
    // has no leading blank.
    const Case cases[] = {
        {"77050", nullptr, "7100", " 7100"}, {"77040", nullptr, "7120", " 7120"}, {"80100", nullptr, "8010", " 8010"},
        {"12345", nullptr, "2345", " 2345"}, {"123", nullptr, "23", " 23"},
        {"77050", &sw, "9999", "9999"}, {"77040", &sw, "7040", "7040"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anbauerNummer(c.nummer, c.sw), c.ernte) << c.nummer;
        EXPECT_EQ(erzeugerNummer(c.nummer, c.sw), c.verkauf) << c.nummer;
    }
    EXPECT_EQ(artikelNummer("1234-5678"), "1234");
    EXPECT_EQ(variantenCode("1234-5678"), "5678");
    EXPECT_EQ(variantenCode("1234"), "0");
    EXPECT_EQ(variantenCode("1234-567890123456"), "56789012");
    // 60, 61 and 62 share the code 6, but only as whole texts: 600 starts with 60 and still stays
    // 600, and an empty number stays empty.
    for (auto [in, out] : {std::pair{"60", "6"}, {"61", "6"}, {"62", "6"}, {"7", "7"}, {"600", "600"}, {"", ""}})
        EXPECT_EQ(pfandCode(in), out) << in;
}

TEST(AmsRules, NumbersAmountsAndSummaryLines)
{
    EXPECT_EQ(allgemein(12.5), "12,5");
    EXPECT_EQ(allgemein(3.0), "3");
    EXPECT_EQ(allgemein(-0.25), "-0,25");
    EXPECT_EQ(allgemein(*Currency::parse("1.2300")), "1,23");
    EXPECT_EQ(allgemein(*Currency::parse("-0.5")), "-0,5");

    const VerkaufBetraege b = verkaufBetraege(Currency::fromInt(100), 2, 1, 3);
    EXPECT_EQ(vierStellen(b.entsorgung), "2,0000");
    EXPECT_EQ(vierStellen(b.rueckverguetung), "4,0000");
    EXPECT_EQ(vierStellen(b.auszahlung), "94,0000");
    // 0.00005 to the even digit: 1.0001 x 0.5 % = 0.0050005 -> 0.0050 (half below), 0.00125 x 2 % ...
    const VerkaufBetraege h = verkaufBetraege(*Currency::parse("0.0125"), 50, 0, 0);   // 0.00625 -> 0.0062
    // 0.00625 lies exactly between 0.0062 and 0.0063, and the even last digit wins. This is the
    // case that tells the rule from ordinary rounding up, which would give 0.0063; the next one
    // ends at 0.0068 under both rules.
    EXPECT_EQ(vierStellen(h.entsorgung), "0,0062");
    const VerkaufBetraege h2 = verkaufBetraege(*Currency::parse("0.0135"), 50, 0, 0);  // 0.00675 -> 0.0068
    EXPECT_EQ(vierStellen(h2.entsorgung), "0,0068");

    EXPECT_EQ(ernteZeile(2, 12), QString::fromUtf8("ERNTE Sätze   :      2 | Kolli =       12,00"));
    // The printed sum treats a half differently from the amounts above: 94.005 becomes 94,01,
    // where the even digit would be 94,00.
    EXPECT_EQ(verkaufZeile(3, -1.5, *Currency::parse("94.005")),
              QString::fromUtf8("VERKAUF Sätze :      3 | Kolli =       -1,50 | Wert =       94,01"));
}

// Builds the tables, the views and the lookup rows the two selections need, and a TDMAMS set to
// March 2024 with two producers. The BELEG and BELEGPOS rows come from ernteDaten and
// verkaufDaten, so a test loads just the side it needs.
class AmsFiles : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {"BELEG", "BELEGPOS", "HAUPTARTIKEL", "PFANDART", "KHBASIS"});
        test::createViews(db(), {"AMSEK1", "AMSEK2", "AMSVK2", "AMSVK1"});
        test::insertRow(db(), "PFANDART", {{"PF_NUMMER", 61}, {"PF_BEZEICHNUNG", "Kiste"}});
        // Only lines with exactly this article get these two amounts. For article 1234 without a
        // variant the harvest field stays blank and the sales field shows 0.
        test::insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "1234-5678"}, {"HA_SOCKELERNTE", money("3")},
                                               {"HA_EJEVL", money("0.25")}});
        // Product group names: the sales line with BP_FRACHTGR 3 shows Obst. The deposit line
        // takes the row FF instead, so it shows Pfand although its BP_FRACHTGR is also 3.
        test::insertRow(db(), "KHBASIS", {{"KH_ART", "FG"}, {"KH_IND1", "3"}, {"KH_A1", "Obst"}});
        test::insertRow(db(), "KHBASIS", {{"KH_ART", "FG"}, {"KH_IND1", "FF"}, {"KH_A1", "Pfand"}});
        out = tempDir() + "/out/";
        QDir().mkpath(out);
        ams = std::make_unique<TDMAMS>(db());
        ams->Ausgabeverzeichnis = out;
        ams->ErnteVon = ams->VerkaufVon = QDate(2024, 3, 1);
        ams->ErnteBis = ams->VerkaufBis = QDate(2024, 3, 31);
        ams->ErzeugerListe = "77050,12345";
    }

    static QVariant money(const char* v) { return QVariant::fromValue(*Currency::parse(v)); }

    void beleg(const char* kz, const char* ba, qint64 nr, bool storno = false)
    {
        test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", kz}, {"BE_BELEGART", ba}, {"BE_NUMMER", nr},
                                        {"BE_STORNO", storno}, {"BE_SCHLAGNR", "S1"}, {"BE_ERNTEFIRMA", "EF"},
                                        {"BE_LAGERORT", "H1"}, {"BE_ABFAHRER", "AB"}});
    }
    // Takes the map by value and adds the key fields, so a caller lists just what matters to its
    // case. BP_POSART is A unless the caller sets it, as the deposit lines do with P.
    void pos(const char* kz, const char* ba, qint64 nr, int posnr, QVariantMap more)
    {
        more.insert("BP_KENNZEICHEN", kz);
        more.insert("BP_BELEGART", ba);
        more.insert("BP_BELEGNUMMER", nr);
        more.insert("BP_POSNR", posnr);
        if (!more.contains("BP_POSART"))
            more.insert("BP_POSART", "A");
        test::insertRow(db(), "BELEGPOS", more);
    }
    void ernteDaten()
    {
        beleg("E", "L", 4711);
        // The two dates differ: contract lines are selected by BP_LIEFDAT, here 4 March, but the
        // record shows BP_DATUM as 050324.
        pos("E", "L", 4711, 1,
            {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_LIEFDAT", QDate(2024, 3, 4)}, {"BP_ART", "V"}, {"BP_ADRESSNR", 77050},
             {"BP_KART_ANZAHL", 12.0}, {"BP_SOCKELHALLE", money("1.5")}, {"BP_PFANDPREIS", money("0.50")},
             {"BP_PROVISION", 2.0}, {"BP_ST_KG", 10.25}, {"BP_HAUPTARTIKEL", "1234-5678"},
             {"BP_BEZEICHNUNG", "Äpfel Elstar"}, {"BP_HANDELSKLASSE", "Kl. I"}, {"BP_KALIBER", 65.0},
             {"BP_PFANDNR", 61}});
        beleg("E", "G", 12);
        // The lower-case v counts as a contract line too, and the delivery on 31 March shows that
        // the last day of the period is included. As this is a credit note (G), its 4 are
        // subtracted in the total but written without a sign.
        pos("E", "G", 12, 1,
            {{"BP_DATUM", QDate(2024, 3, 6)}, {"BP_LIEFDAT", QDate(2024, 3, 31)}, {"BP_ART", "v"}, {"BP_ADRESSNR", 12345},
             {"BP_KART_ANZAHL", 4.0}, {"BP_HAUPTARTIKEL", "1234"}, {"BP_PFANDNR", 7}, {"BP_QUALISTUFE", 2},
             {"BP_KULTURCODE", "KC"}});
        // Not in the file: another producer, a non-contract line, a cancelled
        // delivery, a delivery of April, a deposit line, a sales line.
        pos("E", "L", 4711, 2, {{"BP_LIEFDAT", QDate(2024, 3, 4)}, {"BP_ART", "V"}, {"BP_ADRESSNR", 55555}});
        // Left out of the contract run, this N line is the one record of the later run with
        // ErnteArt 1, which goes by BP_DATUM. That is why it alone of the excluded lines has a
        // document date.
        pos("E", "L", 4711, 3, {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_LIEFDAT", QDate(2024, 3, 4)}, {"BP_ART", "N"},
                                {"BP_ADRESSNR", 77050}});
        beleg("E", "L", 4712, true);
        pos("E", "L", 4712, 1, {{"BP_LIEFDAT", QDate(2024, 3, 4)}, {"BP_ART", "V"}, {"BP_ADRESSNR", 77050}});
        pos("E", "L", 4711, 4, {{"BP_LIEFDAT", QDate(2024, 4, 1)}, {"BP_ART", "V"}, {"BP_ADRESSNR", 77050}});
        pos("E", "L", 4711, 5,
            {{"BP_LIEFDAT", QDate(2024, 3, 4)}, {"BP_ART", "V"}, {"BP_ADRESSNR", 77050}, {"BP_POSART", "P"}});
        beleg("V", "L", 4711);
        pos("V", "L", 4711, 1, {{"BP_LIEFDAT", QDate(2024, 3, 4)}, {"BP_ART", "V"}, {"BP_ADRESSNR", 77050}});
    }
    void verkaufDaten()
    {
        beleg("V", "R", 900);
        pos("V", "R", 900, 1,
            {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_ART", "N"}, {"BP_HAUPTARTIKEL", "1234-5678"}, {"BP_FRACHTGR", 3},
             {"BP_LWERT", money("100")}, {"BP_ENTSORGUNG", 2.0}, {"BP_VERGUETUNG", 1.0}, {"BP_RABATT", 3.0},
             {"BP_KJEP", 40}, {"BP_KART_ANZAHL", 10.0}, {"BP_BEZEICHNUNG", "Äpfel"}, {"BP_QUALISTUFE", 1},
             {"BP_ERZEUGER", 77050}});
        pos("V", "R", 900, 2,
            {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_POSART", "P"}, {"BP_HAUPTARTIKEL", "61"}, {"BP_FRACHTGR", 3},
             {"BP_LWERT", money("10")}, {"BP_KART_ANZAHL", 10.0}, {"BP_ERZEUGER", 12345}});
        beleg("V", "G", 901);
        // BP_ART is not set on this line or on the deposit line before it, yet both belong to the
        // run without contract products: a null is treated as not V.
        pos("V", "G", 901, 1,
            {{"BP_DATUM", QDate(2024, 3, 31)}, {"BP_HAUPTARTIKEL", "1234"}, {"BP_LWERT", money("50")},
             {"BP_KART_ANZAHL", 4.0}, {"BP_ERZEUGER", 77050}, {"BP_KULTURCODE", "K1"}});
        // Only with contract products: a contract line. Never: cancelled, April, a delivery note.
        pos("V", "R", 900, 3, {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_ART", "V"}, {"BP_LWERT", money("1")}});
        beleg("V", "R", 902, true);
        pos("V", "R", 902, 1, {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_LWERT", money("1")}});
        pos("V", "R", 900, 4, {{"BP_DATUM", QDate(2024, 4, 1)}, {"BP_LWERT", money("1")}});
        beleg("V", "L", 903);
        pos("V", "L", 903, 1, {{"BP_DATUM", QDate(2024, 3, 5)}, {"BP_LWERT", money("1")}});
    }

    QString out;
    std::unique_ptr<TDMAMS> ams;
};

const QByteArray kErnte1 = record({
    {"050324", 6}, {"7100", 4}, {"4711", 20}, {"12", 9}, {"1,5", 5}, {"S1", 10}, {"1234", 20}, {"5678", 10},
    {"Äpfel Elstar", 50}, {"Kl. I", 50}, {"0", 10}, {"65", 7}, {"3", 5}, {"", 5}, {"", 5}, {"", 5},
    {"EF", 10}, {"H1", 10}, {"AB", 10}, {"6", 3}, {"Kiste", 30}, {"0,5", 6}, {"0", 2}, {"0", 30}, {"2", 5},
    {"", 8}, {"L", 1}, {"10,25", 8},
});
// The credit note shows the sparse case: unset amounts stay blank instead of 0, an unset
// BP_KALIBER is written as 0, and deposit number 7, which has no PFANDART row, keeps its code with
// an empty name.
const QByteArray kErnte2 = record({
    {"060324", 6}, {"2345", 4}, {"12", 20}, {"4", 9}, {"", 5}, {"S1", 10}, {"1234", 20}, {"0", 10},
    {"", 50}, {"", 50}, {"KC", 10}, {"0", 7}, {"", 5}, {"", 5}, {"", 5}, {"", 5},
    {"EF", 10}, {"H1", 10}, {"AB", 10}, {"7", 3}, {"", 30}, {"", 6}, {"2", 2}, {"0", 30}, {"", 5},
    {"", 8}, {"G", 1}, {"", 8},
});

TEST_P(AmsFiles, HarvestFileRecordsAndTotals)
{
    ernteDaten();
    QStringList wait;
    ams->Warten = [&](const QString& t, bool visible) { wait << (visible ? t : QStringLiteral("-")); };
    ams->ErnteErzeugen();
    const QByteArray file = readAll(out + "Ernte.txt");
    EXPECT_EQ(file, kErnte1 + kErnte2);
    // The positions of the layout: ArtikelNummer at 55-74, KZ at 336.
    EXPECT_EQ(kErnte1.size(), 346);
    EXPECT_EQ(file.mid(54, 20), QByteArray("1234").leftJustified(20, ' '));
    EXPECT_EQ(file.mid(335, 1), "L");
    EXPECT_EQ(ams->ErnteSaetze, 2);
    EXPECT_DOUBLE_EQ(ams->ErnteKolli, 8.0);   // the credit note lowers the total
    EXPECT_EQ(wait, QStringList({"Tabellen öffnen", "Erntedaten werden kopiert", "AMS-Schnittstelle Ernte wird erzeugt", "-"}));

    // Removing a producer from the list removes its lines.
    ams->ErzeugerListe = "77050";
    ams->ErnteErzeugen();
    EXPECT_EQ(readAll(out + "Ernte.txt"), kErnte1);

    // Non-contract products by document date, with the switch list.
    QFile ini(tempDir() + "/ERZSWITCH.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ERZEUGER]\r\n77050=9999\r\n");
    ini.close();
    ams->SwitchListe = true;
    ams->SwitchDatei = ini.fileName();
    ams->ErnteArt = 1;
    ams->ErnteErzeugen();
    ASSERT_EQ(ams->ErnteSaetze, 1);
    EXPECT_EQ(readAll(out + "Ernte.txt").mid(6, 4), "9999");
    ams->ErnteArt = 0;
    ams->ErnteVon = ams->ErnteBis = QDate(2024, 3, 4);   // equal bounds are one day
    ams->ErnteErzeugen();
    QByteArray switched = kErnte1;
    switched.replace(6, 4, "9999");
    EXPECT_EQ(readAll(out + "Ernte.txt"), switched);
}

TEST_P(AmsFiles, SalesFileAmountsProducerNumbersAndTotals)
{
    verkaufDaten();
    ams->VerkaufErzeugen();
    const QByteArray r1 = record({{"050324", 6}, {"1234", 20}, {"5678", 10}, {"Obst", 10}, {"0,25", 5},
                                  {"2,0000", 12}, {"4,0000", 12}, {"40", 6}, {"10", 11}, {"94,0000", 12},
                                  {"Äpfel", 50}, {"", 50}, {"1", 2}, {"0", 10}, {" 7100", 5}, {"900", 10}, {"R", 1}});
    const QByteArray r2 = record({{"050324", 6}, {"61", 20}, {"0", 10}, {"Pfand", 10}, {"0", 5},
                                  {"0,0000", 12}, {"0,0000", 12}, {"", 6}, {"10", 11}, {"10,0000", 12},
                                  {"", 50}, {"", 50}, {"0", 2}, {"0", 10}, {" 2345", 5}, {"900", 10}, {"R", 1}});
    // The amount of a credit note stands in the file without a sign; the letter G in the last
    // field marks it. The totals subtract it, so the quantity is 10 + 10 - 4 = 16.
    const QByteArray r3 = record({{"310324", 6}, {"1234", 20}, {"0", 10}, {"", 10}, {"0", 5},
                                  {"0,0000", 12}, {"0,0000", 12}, {"", 6}, {"4", 11}, {"50,0000", 12},
                                  {"", 50}, {"", 50}, {"0", 2}, {"K1", 10}, {" 7100", 5}, {"901", 10}, {"G", 1}});
    EXPECT_EQ(r1.size(), 234);
    EXPECT_EQ(readAll(out + "Verkauf.txt"), r1 + r2 + r3);
    EXPECT_EQ(ams->VerkaufSaetze, 3);
    EXPECT_DOUBLE_EQ(ams->VerkaufKolli, 16.0);
    EXPECT_EQ(ams->VerkaufWert, *Currency::parse("54"));   // 94 + 10 - 50

    // With contract products the contract line comes in; the switch list gives 9999.
    QFile ini(tempDir() + "/ERZSWITCH.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ERZEUGER]\r\n77050=9999\r\n");
    ini.close();
    ams->SwitchListe = true;
    ams->SwitchDatei = ini.fileName();
    ams->VerkaufArt = 1;
    ams->VerkaufErzeugen();
    EXPECT_EQ(ams->VerkaufSaetze, 4);
    const QByteArray file = readAll(out + "Verkauf.txt");
    // The widths before the producer number add up to 216. Numbers from a run with the switch list
    // have no leading blank, so their four characters are followed by the padding blank.
    EXPECT_EQ(file.mid(216, 5), "9999 ");
    EXPECT_EQ(file.mid(234 + 216, 5), "2345 ");
}

TEST_P(AmsFiles, EmptyPeriodWritesEmptyFiles)
{
    ernteDaten();
    verkaufDaten();
    ams->ErnteVon = ams->VerkaufVon = ams->ErnteBis = ams->VerkaufBis = QDate(2023, 1, 1);
    ams->ErnteErzeugen();
    ams->VerkaufErzeugen();
    EXPECT_EQ(readAll(out + "Ernte.txt"), QByteArray());
    EXPECT_EQ(readAll(out + "Verkauf.txt"), QByteArray());
    EXPECT_EQ(ams->ErnteSaetze, 0);
    EXPECT_EQ(ams->VerkaufSaetze, 0);
}

TEST_P(AmsFiles, AFailedBuildKeepsThePreviousFileAndTagsItsError)
{
    verkaufDaten();
    ams->VerkaufErzeugen();
    const QByteArray before = readAll(out + "Verkauf.txt");
    ASSERT_FALSE(before.isEmpty());
    // Row 3 of the period: an amount the fixed-point range cannot hold.
    test::insertRow(db(), "BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 900},
                                       {"BP_POSNR", 9}, {"BP_POSART", "A"}, {"BP_DATUM", QDate(2024, 3, 20)},
                                       {"BP_LWERT", money("90000000000000")}, {"BP_RABATT", -100000.0}});
    // The amount of 90,000,000,000,000 itself still fits, but a discount of -100000 % multiplies
    // it by 1000 in size, beyond the range. Dated 20 March, the row lies between the lines of 5
    // March and the credit note of 31 March and is therefore the third one copied.
    try {
        ams->VerkaufErzeugen();
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("AMS-(40) ")) << e.message().toStdString();
    }
    EXPECT_EQ(readAll(out + "Verkauf.txt"), before);
    EXPECT_EQ(ams->MD_Verkauf.RecordCount(), 2);   // the two rows copied before row 3 stay

    // A harvest producer number that is no number, and a missing directory.
    ams->ErzeugerListe = "77050,1 OR 1=1";
    try {
        ams->ErnteErzeugen();
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        // Tags are nested: the outer 30 comes first and the inner 20 follows, here for the list
        // entry that is no whole number. The next case keeps the 30 and shows 25 for the missing
        // directory.
        EXPECT_TRUE(e.message().startsWith("AMS-(30)AMS-(20) ")) << e.message().toStdString();
    }
    ams->ErzeugerListe = "77050";
    ams->Ausgabeverzeichnis = tempDir() + "/missing/";
    try {
        ams->ErnteErzeugen();
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("AMS-(30)AMS-(25)")) << e.message().toStdString();
    }
}

// The TEST_P bodies run only through this line, once for each database engine.
KH_INSTANTIATE_DB_TEST(AmsFiles);

} // namespace
