// The converter's value routines and the error box they report through.
#include "accounting/ledgerconv/rules/Protocol.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include "LedgerconvFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::ledgerconv;

TEST_F(LedgerconvFixture, TagValuesAreReadInBracketFormOnly)
{
    const QString pk = QStringLiteral("[Pk]=10001 <Nam>=Müller <Str>=Hauptstr. 1 ");
    // A value runs up to the next tag, and the blank before that tag is not part of it.
    EXPECT_EQ(GetTokenValue(pk, "<Nam>"), QStringLiteral("Müller"));
    EXPECT_EQ(GetTokenValue(pk, "[Pk]"), "10001");
    EXPECT_EQ(GetTokenValue(pk, "<PLZ>"), "");
    // A tag's text inside another value is not the tag.
    const QString bu = QStringLiteral("[Bu]=10001<Art>=R<BNr>=4711<Dat>=150107<Txt>=Dat=Btr<Btr>=119.00");
    // The tag may be given with or without brackets. A plain text search for "Btr" would stop
    // inside the value of <Txt>, which comes first in the line.
    EXPECT_EQ(GetTokenValue(bu, "Btr"), "119.00");
    EXPECT_EQ(GetTokenValue(bu, "Txt"), "Dat=Btr");
    EXPECT_EQ(GetTokenValue(bu, "Dat"), "150107");
    // The suite's spellings, and a "<" that opens no tag.
    const QString suite = QStringLiteral("[Bu]=70001<Txt>=<ohne Buchungstext><Btr>=-5.50<BIL>=R-99<Uid>=DE1");
    // "<ohne Buchungstext>" has no "=" after its bracket, so it opens no tag and stays part of the
    // value.
    EXPECT_EQ(GetTokenValue(suite, "Txt"), "<ohne Buchungstext>");
    // Asked for with a small L, found under a capital I: the line says <BIL>. Such spellings are
    // matched one by one; ignoring case everywhere would break the <ORT> checks below.
    EXPECT_EQ(GetTokenValue(suite, "BlL"), "R-99");
    EXPECT_EQ(GetTokenValue(suite, "<UId>"), "DE1");
    // Case counts: "<ORT>" and "<Ort>" are two tags.
    EXPECT_EQ(GetTokenValue("[Pk]=1 <Ort>=12345 Berlin <ORT>=Berlin ", "<ORT>"), "Berlin");
    EXPECT_EQ(GetTokenValue("[Pk]=1 <Ort>=12345 Berlin ", "<ORT>"), "");
}

TEST_F(LedgerconvFixture, AmountsInCents)
{
    // The result is sign and cents without a point. A single decimal is filled up ("-5.5" gives
    // -550), a zero before the point is dropped but the cents keep two digits ("-0.05" gives -05),
    // and blank input counts as zero. Surplus decimals pass only if they are zeros: "119.000" is
    // taken, "1.005" is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"119.00", "+11900"}, {"-5.5", "-550"},  {"0.50", "+50"},    {"12", "+1200"},
        {"-0.05", "-05"},     {"", "+000"},      {"   ", "+000"},     {"119.000", "+11900"},
        {"1.005", ""},        {"12.", ""},       {"+3.10", "+310"},
    };
    for (const auto& [gdi, datev] : cases)
        EXPECT_EQ(GDIDoubleToDatev(gdi), QString::fromLatin1(datev)) << gdi;
    // Refused amounts are reported through the error box, which goes on.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].routine, "GDIDoubleToDatev()");
    EXPECT_EQ(boxes[0].message, QStringLiteral("Diese Währungs- oder Dezimalangabe enthält mehr als zwei Nachkommastellen."));
    EXPECT_EQ(boxes[0].goOn, QStringLiteral("Es ist nicht sichergestellt, daß alle Daten korrekt verarbeitet werden."));

    EXPECT_EQ(AddDatev("+11900", "-550"), "+11350");
    EXPECT_EQ(AddDatev("-100", "+50"), "-50");
    // The sum is beyond the 32-bit range, so the addition needs a wider integer.
    EXPECT_EQ(AddDatev("+2000000000", "+2000000000"), "+4000000000");
    EXPECT_EQ(AddDatev("+1.00", "+0"), "");
    EXPECT_EQ(boxes.back().message, QStringLiteral("Datev-Wert enthält ungültige Zeichen."));
    EXPECT_EQ(NegateDatev("+11900"), "-11900");
    EXPECT_EQ(NegateDatev("-5"), "+5");
    EXPECT_EQ(NegateDatev(""), "");
    EXPECT_EQ(DropFirstChar("+100"), "100");
    EXPECT_EQ(StripLeadingZeros("0502"), "502");
    // One zero has to remain, or the number would turn into an empty string.
    EXPECT_EQ(StripLeadingZeros("000"), "0");
}

TEST_F(LedgerconvFixture, DatesAndDueDates)
{
    struct Case
    {
        const char* date;
        int days;
        const char* added;
    };
    // Dates are DDMMYY. The rows cross a month end (25 January plus 10 days is 4 February), a year
    // end and the change from 99 to 00. The year 00 has a 29 February, so it is taken as 2000; 01
    // has none.
    const Case add[] = {{"250107", 10, "040207"}, {"280204", 1, "290204"}, {"281203", 5, "020104"},
                        {"311299", 1, "010100"},  {"280200", 1, "290200"}, {"280201", 1, "010301"}};
    for (const Case& c : add)
        EXPECT_EQ(AddDays(c.date, c.days), QString::fromLatin1(c.added)) << c.date << "+" << c.days;
    // Here days is the day wanted in the following month, not a number to add. It is cut to that
    // month's length (31 gives 28 in February 2007, 30 gives 29 in 2004), and its sign is ignored,
    // so -15 means the 15th.
    const Case next[] = {{"150107", 10, "100207"}, {"150107", 31, "280207"}, {"150107", -15, "150207"},
                         {"151299", 5, "050100"},  {"310104", 30, "290204"}};
    for (const Case& c : next)
        EXPECT_EQ(DayOfNextMonth(c.date, c.days), QString::fromLatin1(c.added)) << c.date << "/" << c.days;
    EXPECT_EQ(GDIDateToDatev("150107"), "1501");
    EXPECT_EQ(GDIDateToDatev("1501071"), "");
    EXPECT_EQ(boxes.back().message, QStringLiteral("Diese GDI-Datumsangabe enthält mehr als sechs Stellen."));
}

TEST_F(LedgerconvFixture, RatesLengthsAndTexts)
{
    // The rate is the first amount divided by the second, times 1,000,000: 100 / 300 gives 333333.
    // Signs do not count, as the next case shows.
    EXPECT_EQ(ExchangeRate("+100", "+300"), "333333");
    EXPECT_EQ(ExchangeRate("-195583", "+100000"), "1955830");
    // A zero divisor throws instead of going through the error box, so callers have to catch it.
    EXPECT_THROW(ExchangeRate("+100", "+000"), EInvalidDatevValue);
    EXPECT_EQ(ConvertAmount("+100", "333333"), "+33");
    // 150 times 0.333333 is 49.99995; the result is rounded, since cutting it off would give -49.
    EXPECT_EQ(ConvertAmount("-150", "333333"), "-50");
    EXPECT_EQ(ConvertAmount("+3", "500000"), "+2");  // 1.5 cents round up

    EXPECT_EQ(AdjustStringLength("12345", 5, true), "12345");
    EXPECT_EQ(AdjustStringLength("123456", 5, false), "12345");
    // The last argument decides about text that is too long: true refuses it with a box and an
    // empty result, false cuts it to the length.
    EXPECT_EQ(AdjustStringLength("123456", 5, true), "");
    EXPECT_EQ(boxes.back().routine, "AdjustStringLength()");
    EXPECT_EQ(boxes.back().message, QStringLiteral("Ungültige Stringlänge."));

    EXPECT_EQ(GetAssignedValue("a= b "), "b");
    EXPECT_EQ(GetAssignedValue("=b"), "");
    EXPECT_EQ(GetAssignedValue("a="), "");
    // Zero characters count as empty just like blanks.
    EXPECT_FALSE(HasChars(QString(3, QChar(0)) + "  "));
    EXPECT_TRUE(HasChars(" x"));
    EXPECT_TRUE(IsNumeric("0123"));
    EXPECT_FALSE(IsNumeric(""));
    EXPECT_FALSE(IsNumeric("12a"));

    struct Ort
    {
        const char* text;
        const char *country, *plz, *town;
    };
    // The country is split off at a hyphen or a blank, and the postal code may have four or five
    // digits. Without a code the whole text is the town; brackets stay in the town, outer blanks
    // do not.
    const Ort orte[] = {{"D-12345 Berlin", "D", "12345", "Berlin"},
                        {"12345 Berlin", "", "12345", "Berlin"},
                        {"Berlin", "", "", "Berlin"},
                        {"A 1010 Wien", "A", "1010", "Wien"},
                        {" 14542 Werder (Havel) ", "", "14542", "Werder (Havel)"}};
    for (const Ort& o : orte) {
        const OrtParts p = SplitOrt(o.text);
        EXPECT_EQ(p.country, o.country) << o.text;
        EXPECT_EQ(p.postalCode, o.plz) << o.text;
        EXPECT_EQ(p.town, o.town) << o.text;
    }
    // The last two digits stay fixed while the number before them goes up by one and loses its
    // leading zero. It does not wrap after 12: "1207" becomes "1307", not a number of the next
    // year.
    EXPECT_EQ(NextAbrechnungsnummer("199"), "299");
    EXPECT_EQ(NextAbrechnungsnummer("0299"), "399");
    EXPECT_EQ(NextAbrechnungsnummer("1207"), "1307");

    QTemporaryDir dir;
    EXPECT_TRUE(PathExists(dir.path()));
    EXPECT_FALSE(PathExists(dir.filePath("nicht-da")));
    EXPECT_EQ(ShortPath("/daten/Ein langer Pfad/"), "/daten/Ein langer Pfad/");
}

TEST_F(LedgerconvFixture, ProtocolStampsEveryLineAndErrorBoxWithoutGoOnEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("protokoll.log");
    {
        // The inner block closes this file, and so writes it out, before TProtocol opens the same
        // path. "alter Lauf" is missing from the expected text: the old log is replaced.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alter Lauf\r\n");
    }
    TProtocol p(path, false);
    int n = 0;
    // Counting up on each call makes visible how often a stamp is taken: "erste" and "zweite"
    // share 12:00 because they come from a single WriteLine.
    p.stamp = [&] { return QStringLiteral("19.12.26 12:%1").arg(n++, 2, 10, QLatin1Char('0')); };
    services().protocol = &p;
    p.WriteLine("erste\nzweite");
    // Without going on, the box is still logged and shown before ProgramEnd is thrown; the checks
    // below rely on both.
    EXPECT_THROW(ShowErrorBox("Main", "TWndMain.FormActivate()", "Kaputt.", false), ProgramEnd);
    // p ends with this test body, before TearDown clears the services, so the pointer must not
    // outlive it.
    services().protocol = nullptr;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].goOn, QStringLiteral("Der Programmlauf muß daher abgebrochen werden."));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sep(46, QLatin1Char('='));
    // The pieces are joined with + so that each arg() fills only its own %1. The box takes six
    // stamps, 01 to 06, one for each line.
    const QString expected = QStringLiteral("19.12.26 12:00 - erste\r\n19.12.26 12:00 - zweite\r\n") +
                             QStringLiteral("19.12.26 12:01 - %1\r\n").arg(sep) +
                             QStringLiteral("19.12.26 12:02 - Modul    : Main\r\n") +
                             QStringLiteral("19.12.26 12:03 - Function : TWndMain.FormActivate()\r\n") +
                             QStringLiteral("19.12.26 12:04 - Meldung  : Kaputt.\r\n") +
                             QStringLiteral("19.12.26 12:05 - Abbruch? : Der Programmlauf muß daher abgebrochen werden.\r\n") +
                             QStringLiteral("19.12.26 12:06 - %1\r\n").arg(sep);
    // p is still open here, so its lines must reach the file as they are written, not just when it
    // is destroyed.
    EXPECT_EQ(kh::fromAnsi(f.readAll()), expected);
}
