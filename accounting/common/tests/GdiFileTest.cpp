// The interface file against lines written by hand from its layout.
#include "accounting/common/formats/GdiFile.h"

#include "core/app/ErrorTags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::gdi;

namespace {

// The parse result is dereferenced without a check, so pass only literals that Currency::parse
// accepts.
Currency C(const char* s)
{
    return *Currency::parse(QString::fromLatin1(s));
}

// The umlauts and the ampersand matter: they show which encoding a line is in, one byte per umlaut
// in the written file and two in the UTF-8 literals below.
const QString Mueller = QStringLiteral("Müller & Söhne");

GdiRow vk(qint64 konto, const char* bwert, double satz, const char* steuer)
{
    GdiRow r;
    r.K = "V";
    r.A = "R";
    r.NR = 4711;
    r.KONTO = konto;
    r.SATZ = satz;
    r.DATUM = QDate(2007, 1, 15);
    r.BWERT = C(bwert);
    r.STEUER = C(steuer);
    r.BRUTTO = C("90.02");
    r.STBETRAG = C("13.36");
    r.ADRESS = 10001;
    r.NAME = Mueller;
    r.NTG = 30;
    r.ST1 = 0;
    r.FIBU = QString();
    r.K1 = 1;
    return r;
}

// The two 8400 rows are there to be merged into one contra line. 19 % of their sum 66.66 rounds to
// 12.67, while the two row taxes make 12.66, so the invoice also shows how a stray cent is
// treated.
std::vector<GdiRow> invoice()
{
    return {vk(8300, "10.00", 7, "0.70"), vk(8400, "33.33", 19, "6.33"), vk(8400, "33.33", 19, "6.33")};
}

// The amounts hang together: 88.22 paid plus 1.80 deduction gives 90.02, and the deduction splits
// into 1.53 net and 0.27 tax. Change one and the three payment lines no longer balance.
GdiRow payment()
{
    GdiRow z;
    z.K = "Z";
    z.A = "K";
    z.NR = 4711;
    z.KONTO = 1200;
    z.HKONTO = 1200;
    z.DATUM = QDate(2007, 1, 20);
    z.ZDATUM = QDate(2007, 1, 20);
    z.NETTO = C("88.22");
    z.STBETRAG = C("1.80");
    z.BRUTTO = C("90.02");
    z.STEUER = C("0.27");
    z.BWERT = C("1.53");
    z.ADRESS = 10001;
    z.TEXT = "BN:4711/AN:10001";
    return z;
}

// Rows of one document must lie next to each other, since a document ends at the first row that
// newDocument tells apart. For invoice() that gives one run of three rows, so one document line
// followed by two contra lines.
void writeDocuments(GdiFile& f, const std::vector<GdiRow>& rows, bool grossEqualsNet)
{
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i + 1;
        // The comparison is with the first row of the run, not with the neighbour.
        while (j < rows.size() && !newDocument(rows[i], rows[j]))
            ++j;
        // The document line is taken from the first row alone, so the header values have to be
        // equal across the run.
        f.GDISchreibeBeleg(rows[i]);
        for (const GdiContra& c : contraLines(&rows[i], j - i, grossEqualsNet))
            f.GDISchreibeGegenkonto(c.konto, c.text, c.steuer, c.betrag);
        i = j;
    }
}

// A file that can't be opened gives a marker text, so a missing file can't pass for an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(GdiFileTest, WholeFileByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("GDIFIBU2.STD");
    GdiFile f;
    // The directory is new and holds no earlier file, so an empty callback is enough for the
    // overwrite question.
    ASSERT_TRUE(f.GDIDateiOeffnen(path, {}));
    f.GDISchreibeKopf(true);
    // The first currency has an empty code, which still gives a line: "[ETW]=,1". Factors lose
    // trailing zeros, so 1.0 is written as 1.
    f.GDISchreibeWaehrungen({{QString(""), 1.0}, {QString("2"), 1.5}});
    f.GDISchreibeKunden({{"10001", Mueller, "MUELLER", "Hauptstr. 1", "12345", "Berlin", "", 1}});
    // An empty list adds no line at all, as the expected bytes go straight from the customer to
    // the first booking.
    f.GDISchreibeLieferanten({});
    writeDocuments(f, invoice(), false);
    const GdiRow z = payment();
    f.GDISchreibeZahlung(z);
    f.GDISchreibeZahlungGegenkonto(z);
    f.GDISchreibeZahlungSteuer(z);
    // The comparison has to come after the commit, because a writer dropped before it leaves the
    // target as it was.
    f.commit();

    // Each booking sums to zero with its contra lines: 90.02 - 10.00 - 0.70 - 66.66 - 12.66, and
    // for the payment -90.02 + 88.22 + 1.53 + 0.27. When changing names, mind that a hex escape in
    // C++ swallows all hex digits that follow it; "\xFC" before an "l" is fine, before a "d" it
    // would not be.
    const QByteArray expected =
        "[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n[ETW]=,1\r\n[ETW]=2,1.5\r\n"
        "[Pk]=10001 <Nam>=M\xFCller & S\xF6hne <SuN>=MUELLER <Str>=Hauptstr. 1 <Ort>=12345 Berlin <Uid>= <LKz>=I\r\n"
        "[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=M\xFCller & S\xF6hne<Btr>=90.02<BDa>=150107<NTg>=30\r\n"
        "<GKt>=8300<Txt>=M\xFCller & S\xF6hne<Btr>=-10.00<StB>=-0.70\r\n"
        "<GKt>=8400<Txt>=M\xFCller & S\xF6hne<Btr>=-66.66<StB>=-12.66\r\n"
        "[Bu]=10001<Art>=Z<BNr>=4711<Dat>=200107<Txt>=BN:4711/AN:10001<Btr>=-90.02<BDa>=200107\r\n"
        "<GKt>=1200<Btr>=88.22\r\n"
        "<GKt>=1200<Btr>=1.53<StB>=0.27\r\n";
    EXPECT_EQ(readAll(path), expected);
    // The writer is still alive here, so it is the commit and not the destructor that has removed
    // the lock.
    EXPECT_FALSE(QFile::exists(path + ".lock"));
}

TEST(GdiFileTest, DocumentLinesBySignCurrencyAndOptionalFields)
{
    struct Case
    {
        const char* what;
        const char* k;
        const char* a;
        int wa;
        // Null leaves out the <WKz> tag, even when WA is 2, as the last case shows.
        QString fibu;
        QString text;
        QString name;
        // These two are UTF-8 because the line functions return text; the single-byte form arises
        // only when the file is written.
        const char* bu;
        const char* gkt;
    };
    // The sign follows kind and type: a sales invoice is positive, a sales credit note and a
    // purchase invoice are negative, and the contra line has the opposite sign. TEXT is trimmed
    // and becomes <BIL> for the purchase only. A null name gives the placeholder text in the
    // document line but an empty text in the contra line, whereas an empty name stays empty in
    // both.
    const Case cases[] = {
        {"sales credit note", "V", "G", 1, {}, {}, Mueller,
         "[Bu]=10001<Art>=G<BNr>=4711<Dat>=150107<Txt>=M\xC3\xBCller & S\xC3\xB6hne<Btr>=-90.02<BDa>=150107<NTg>=30",
         "<GKt>=8300<Txt>=M\xC3\xBCller & S\xC3\xB6hne<Btr>=10.00<StB>=0.70"},
        {"purchase invoice with its number", "E", "R", 1, {}, "  RE-77 ", "Erzeuger",
         "[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=Erzeuger<Btr>=-90.02<BDa>=150107<BIL>=RE-77<NTg>=30",
         "<GKt>=8300<Txt>=Erzeuger<Btr>=10.00<StB>=0.70"},
        {"sales invoice in CHF, null name", "V", "R", 2, "2", "RE-77", QString(),
         "[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=<ohne Buchungstext><Btr>=90.02<BDa>=150107<NTg>=30<WKz>=2",
         "<GKt>=8300<Txt>=<Btr>=-10.00<StB>=-0.70"},
        {"empty name stays empty", "V", "R", 2, QString(), {}, "",
         "[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=<Btr>=90.02<BDa>=150107<NTg>=30",
         "<GKt>=8300<Txt>=<Btr>=-10.00<StB>=-0.70"},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that no field set by the case before it lingers.
        std::vector<GdiRow> rows = invoice();
        for (GdiRow& r : rows) {
            r.K = c.k;
            r.A = c.a;
            r.WA = c.wa;
            r.FIBU = c.fibu;
            r.TEXT = c.text;
            r.NAME = c.name;
        }
        EXPECT_EQ(belegLine(rows[0]), QString::fromUtf8(c.bu)) << c.what;
        // The whole vector is passed as one document; nothing here splits it with newDocument.
        const auto contra = contraLines(rows.data(), rows.size(), false);
        ASSERT_EQ(contra.size(), 2u) << c.what;
        EXPECT_EQ(gegenkontoLine(contra[0].konto, contra[0].text, contra[0].steuer, contra[0].betrag),
                  QString::fromUtf8(c.gkt))
            << c.what;
    }

    // Discount terms: days as integers, percentages as amounts; 0 and null left out.
    GdiRow r = invoice()[0];
    // Each field is judged by itself: ST2 is written although its percentage SP2 is 0 and drops
    // out.
    r.NTG = 0;
    r.ST1 = 10;
    r.ST2 = 20;
    r.SP1 = 3;
    r.SP2 = 0;
    EXPECT_EQ(belegLine(r), QStringLiteral("[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=Müller & Söhne<Btr>=90.02"
                                           "<BDa>=150107<S1T>=10<S2T>=20<S1%>=3.00"));
    // The number is written whole.
    r.NR = 123456789012;
    // The number is larger than 32 bits can hold (4294967295), so it shows that no step narrows
    // it.
    EXPECT_TRUE(belegLine(r).contains("<BNr>=123456789012<"));
}

TEST(GdiFileTest, RoundingDifferenceAndGrossEqualsNet)
{
    // Option off: the taxes add up to STBETRAG (the last group takes the cent).
    auto rows = invoice();
    auto off = contraLines(rows.data(), rows.size(), false);
    ASSERT_EQ(off.size(), 2u);
    // 0.70 + 12.66 is 13.36. Computing 19 % on the merged 66.66 would give 12.67 and a total of
    // 13.37.
    EXPECT_EQ(off[0].steuer + off[1].steuer, -C("13.36"));
    // Option on: tax goes into the amounts, which add up to BRUTTO.
    auto on = contraLines(rows.data(), rows.size(), true);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].betrag, -C("10.70"));
    // 66.66 + 12.66 is 79.32, which is also what 90.02 leaves after 10.70. Rounding 66.66 times
    // 1.19 by itself would give 79.33, a cent too much.
    EXPECT_EQ(on[1].betrag, -C("79.32"));
    EXPECT_EQ(on[0].betrag + on[1].betrag, -C("90.02"));

    // Two accounts that cancel each give a line; a group of 0 gives none.
    GdiRow a = vk(8300, "10.00", 0, "0"), b = vk(8400, "-10.00", 0, "0"), z = vk(8500, "0", 0, "0");
    // The totals that vk fills in belong to the invoice and don't fit these three rows, so they
    // are replaced before the call.
    for (GdiRow* r : {&a, &b, &z}) {
        r->BRUTTO = Currency();
        r->STBETRAG = Currency();
    }
    std::vector<GdiRow> cancel{a, b, z};
    auto lines = contraLines(cancel.data(), cancel.size(), false);
    // The amounts 10.00 and -10.00 sum to nothing over the document, yet both lines are needed: a
    // zero is judged per account.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].konto, "8300");
    EXPECT_EQ(lines[1].konto, "8400");
}

// Kind "L" turns all signs round against payment(): the payment is now 90.02 and the contra lines
// are negative. HKONTO differs from KONTO here to show that the contra lines take HKONTO.
TEST(GdiFileTest, PaymentsSignsAccountsAndCurrency)
{
    GdiRow z = payment();
    z.A = "L";
    z.HKONTO = 1800;
    z.WA = 2;
    z.FIBU = "2";
    // A payment without DATUM is dated today, while <BDa> still comes from ZDATUM. A document
    // without DATUM is an error instead.
    z.DATUM.reset();
    const QString today = GDIDatum(QDate::currentDate());
    EXPECT_EQ(zahlungLine(z), "[Bu]=10001<Art>=Z<BNr>=4711<Dat>=" + today + "<Txt>=BN:4711/AN:10001<Btr>=90.02"
                                  "<BDa>=200107<WKz>=2");
    EXPECT_EQ(zahlungGegenkontoLine(z), "<GKt>=1800<Btr>=-88.22");
    EXPECT_EQ(zahlungSteuerLine(z), "<GKt>=1800<Btr>=-1.53<StB>=-0.27");
}

TEST(GdiFileTest, ValueFormats)
{
    EXPECT_EQ(GDIBetrag(C("119")), "119.00");
    EXPECT_EQ(GDIBetrag(C("-5.5")), "-5.50");
    // An amount that rounds to zero loses its minus sign, while -0.005 rounds away from zero to
    // -0.01.
    EXPECT_EQ(GDIBetrag(C("-0.004")), "0.00");
    EXPECT_EQ(GDIBetrag(C("-0.005")), "-0.01");
    EXPECT_EQ(GDIBetrag(C("12345678901234.56")), "12345678901234.56");
    EXPECT_EQ(GDIFaktor(1), "1");
    EXPECT_EQ(GDIFaktor(1.95583), "1.95583");
    // Small and large factors are written out without an exponent; a third is cut to ten decimal
    // places.
    EXPECT_EQ(GDIFaktor(0.000001234), "0.000001234");
    EXPECT_EQ(GDIFaktor(123456789012.0), "123456789012");
    EXPECT_EQ(GDIFaktor(1.0 / 3), "0.3333333333");
    EXPECT_EQ(GDIDatum(QDate(2007, 1, 31)), "310107");
    EXPECT_EQ(GDIDatum(std::nullopt), "");
    EXPECT_EQ(GDIBelegNr(1234567), "1234567");
    // With a length of 6 the leading digit goes and the zeros after it are not kept: 1000023
    // becomes 000023 and then 23.
    EXPECT_EQ(GDIBelegNr(1000023, 6), "23");

    GdiPerson p{"7", "N", "S", "W", "1", "O", "DE1", std::nullopt};
    // Kinds 0, 6 and null write no <LKz>. Comparing the end of the line proves that, since the
    // blank after DE1 must then be the last character.
    for (auto [kind, tail] : std::vector<std::pair<std::optional<int>, QString>>{
             {0, "<Uid>=DE1 "}, {6, "<Uid>=DE1 "}, {std::nullopt, "<Uid>=DE1 "}, {5, "<Uid>=DE1 <LKz>=D"},
             {3, "<Uid>=DE1 <LKz>=E"}}) {
        p.besteuerung = kind;
        EXPECT_TRUE(personLine(p).endsWith(tail)) << personLine(p).toStdString();
    }
}

TEST(GdiFileTest, NullValuesStopWithTheRoutinesTag)
{
    QTemporaryDir dir;
    GdiFile f;
    ASSERT_TRUE(f.GDIDateiOeffnen(dir.filePath("GDIFIBU2.STD"), {}));
    GdiRow r = invoice()[0];
    r.DATUM.reset();
    try {
        f.GDISchreibeBeleg(r);
        // FAIL returns from the test function and throws nothing by default, so the handler below
        // sees only what the writer threw.
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("GDI-(18) ")) << e.message().toStdString();
    }
    GdiRow z = payment();
    z.BRUTTO.reset();
    try {
        f.GDISchreibeZahlung(z);
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith("GDI-(22) ")) << e.message().toStdString();
    }
}

TEST(GdiFileTest, OldFileKeptOnFailureAndOnNo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("GDIFIBU2.STD");
    // One [Bu] line and one [XX] line: both counts below are 1, so neither function counts the two
    // together.
    const QByteArray old = "[GDI-Fibu]\r\n[Bu]=1<Art>=R\r\n[XX]=2<Art>=R\r\n";
    {
        // The inner block closes the file, which puts the bytes on disk before they are counted.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    EXPECT_EQ(GDIZaehleMarkierte(path), 1);
    EXPECT_EQ(countOpenBookings(path), 1);

    // "Nein": nothing written.
    QString asked;
    {
        GdiFile f;
        // A refusal comes back as false, not as an exception; the missing directory at the end of
        // this test throws.
        EXPECT_FALSE(f.GDIDateiOeffnen(path, [&](const QString& q) { asked = q; return false; }));
    }
    EXPECT_EQ(asked, QStringLiteral("Es sind noch nicht übernommene Sätze \nvorhanden - Schnittstelle überschreiben ?"));
    EXPECT_EQ(readAll(path), old);

    // A transfer that fails half way (the writer dropped before commit).
    {
        GdiFile f;
        ASSERT_TRUE(f.GDIDateiOeffnen(path, [](const QString&) { return true; }));
        f.GDISchreibeKopf(true);
        GdiRow r = invoice()[0];
        r.BRUTTO.reset();
        // The header has been written by now, so the writer really has output to throw away when
        // the block ends.
        EXPECT_THROW(f.GDISchreibeBeleg(r), TaggedError);
    }
    EXPECT_EQ(readAll(path), old);
    // The listing shows that neither a lock nor a half-written file is left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"GDIFIBU2.STD"});

    // A missing directory is an error, not a silent nothing.
    GdiFile f;
    EXPECT_THROW(f.GDIDateiOeffnen(dir.filePath("fehlt/GDIFIBU2.STD"), {}), TaggedError);
}

TEST(GdiFileTest, ParserFillsTheRecords)
{
    PKRecord pk;
    BURecord bu;
    GDIZeileLesen(QStringLiteral("[Pk]=10001 <Nam>=Müller & Söhne <SuN>=MUELLER <Str>=Hauptstr. 1 "
                                 "<Ort>=12345 Berlin <Uid>=DE123 <LKz>=I"),
                  pk, bu);
    // Person values keep the blank that separates them from the next tag; only the last one on the
    // line has none. The value of <Ort> is split at its first blank, so the town keeps a blank on
    // both sides.
    EXPECT_EQ(pk.Pk, "10001 ");
    EXPECT_EQ(pk.Nam, QStringLiteral("Müller & Söhne "));
    EXPECT_EQ(pk.PLZ, "12345");
    EXPECT_EQ(pk.Ort, " Berlin ");
    EXPECT_EQ(pk.UId, "DE123 ");
    EXPECT_EQ(pk.LKz, "I");

    // A value set in advance shows that a booking line doesn't wipe fields it has no tag for.
    bu.WFa = "keep";
    GDIZeileLesen("[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=<ohne Buchungstext><Btr>=90.02<BDa>=150107"
                  "<BIL>=a<b<S1%>=2.00<WKz>=2",
                  pk, bu);
    // A booking line empties the person's key, so the caller can tell which kind of line came
    // last.
    EXPECT_EQ(pk.Pk, "");
    EXPECT_EQ(bu.Bu, "10001");
    // Brackets without "=" right behind them are part of the value, which is why the placeholder
    // and "a<b" come through whole.
    EXPECT_EQ(bu.Txt, "<ohne Buchungstext>");
    EXPECT_EQ(bu.Btr, "90.02");
    EXPECT_EQ(bu.BIL, "a<b");
    EXPECT_EQ(bu.S1Proz, "2.00");
    EXPECT_EQ(bu.WKz, "2");
    EXPECT_EQ(bu.WFa, "keep");
    EXPECT_EQ(bu.GStB, "0");

    // <Txt> and <Btr> after a contra tag go to GTxt and GBtr, and the booking's own 90.02 stays.
    // With no <StB> on the line, GStB is "0".
    GDIZeileLesen("<gkt>=8400<Txt>=x<Btr>=-66.66", pk, bu);
    EXPECT_EQ(bu.GKt, "8400");
    EXPECT_EQ(bu.GTxt, "x");
    EXPECT_EQ(bu.GBtr, "-66.66");
    EXPECT_EQ(bu.GStB, "0");
    EXPECT_EQ(bu.Btr, "90.02");
}

// Lines as other programs write them: names in any case (also by Unicode
// folding), text before the first tag, brackets inside values, repeated and
// unknown tags, empty values.
TEST(GdiFileTest, ParserTakesTheTagsAsTheTaggedLineSplitterDoes)
{
    struct Case
    {
        const char* line;
        // A pointer to the member to check, so one line can appear twice in the table with a
        // different field each time.
        QString BURecord::*field;
        const char* expected;
    } cases[] = {
        {"[bU]=1<ART>=R<Txt>=a<b>c<Btr>=1.00", &BURecord::Txt, "a<b>c"},
        {"x [Bu]=5<BNr>=7", &BURecord::Bu, "5"},
        {"x [Bu]=5<BNr>=7", &BURecord::BNr, "7"},
        {"[Bu]=5<S1%>=2<Fremd>=9<BNr>=", &BURecord::S1Proz, "2"},
        {"[Bu]=5<S1%>=2<Fremd>=9<BNr>=", &BURecord::BNr, ""},
        {"[Bu]=1<Btr>=1<Btr>=2", &BURecord::Btr, "2"},
        {"[Bu]=1<Dat>=010107<BDa>=010107", &BURecord::BDa, "010107"},
        {"[Bu]=1<Dat>=010107<BDa>=020107", &BURecord::BDa, "020107"},
        {"[Bu]=1<Txt>=[x]=y", &BURecord::Txt, ""},             // "[x]=" is a tag of its own
        {"[Bu]=1<Txt>=<>=y", &BURecord::Txt, "<>=y"},           // no name: no tag
        {"<GKt>=8400<\u017FtB>=5", &BURecord::GStB, "5"},       // long s folds to s
        {"<GKt>=8400<Txt>=T<Art>=Z", &BURecord::Art, "Z"},
        {"<GKt>=8400<Txt>=T<Art>=Z", &BURecord::GTxt, "T"},
        {"[Pk]=1<Txt>=nein", &BURecord::Txt, ""},               // a person line leaves the booking alone
    };
    for (const Case& c : cases) {
        // New records for each case, so an expected empty value can't be hidden by an earlier
        // line.
        PKRecord pk;
        BURecord bu;
        GDIZeileLesen(QString::fromUtf8(c.line), pk, bu);
        EXPECT_EQ(bu.*(c.field), QString::fromUtf8(c.expected)) << c.line;
    }
    // The booking's text and the contra line's text are the same text.
    PKRecord pk;
    // One record is kept over all the lines below, as when a file is read: each contra line
    // replaces GTxt, and Txt lasts until the next booking.
    BURecord bu;
    GDIZeileLesen(QStringLiteral("[Bu]=1<Txt>=Müller & Söhne"), pk, bu);
    GDIZeileLesen(QStringLiteral("<GKt>=8400<Txt>=Müller & Söhne<Btr>=-1.00"), pk, bu);
    EXPECT_EQ(bu.GTxt, QStringLiteral("Müller & Söhne"));
    GDIZeileLesen(QStringLiteral("<GKt>=8300<Txt>=Meier<Btr>=-1.00"), pk, bu);
    EXPECT_EQ(bu.GTxt, QStringLiteral("Meier"));
    EXPECT_EQ(bu.Txt, QStringLiteral("Müller & Söhne"));
}
