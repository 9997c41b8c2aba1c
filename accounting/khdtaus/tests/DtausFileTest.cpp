// The DTAUS file, byte for byte against records written out by hand from the
// record layouts.
#include "accounting/khdtaus/rules/TDTAUS.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::dtaus;

namespace {

// A fixed day keeps the expected bytes constant; it appears in the header as 050324 and again as
// 05032024.
const QDate Lauftag(2024, 3, 5);

// The header of the run of 5 March 2024 for the house bank 37040044 / 532013000.
const QByteArray SatzA =
    "0128ALK3704004400000000MUELLER & SOEHNE GMBH      050324    05320130000000000000"
    "               05032024                        1";

QByteArray blanks(int n) { return QByteArray(n, ' '); }
QByteArray zeros(int n) { return QByteArray(n, '0'); }

// Sets every header field the expected bytes depend on. The currency has to be set before the
// first payment, since setWaehrung throws once payments are posted.
void kopf(TDTAUS& dt)
{
    dt.NeueDatei(Lauftag);
    dt.setAusfuehrungstermin(Lauftag);
    dt.setBLZ(37040044);
    dt.setErstellungsdatum(Lauftag);
    dt.setKontonummer(QStringLiteral("532013000"));
    dt.setKundenname(QStringLiteral("Müller & Söhne GmbH"));
    dt.setLastschriften(true);
    dt.setReferenznummer(QStringLiteral("00000000"));
    dt.setWaehrung(t_Waehrung::Euro);
}

// Takes a payment through its three steps: NeuerDatensatz opens a record, the fields are filled,
// DatensatzUebernehmen checks and posts it. A payment the record cannot carry throws DtausError
// from here. betrag must be parseable, because the result is dereferenced directly.
void zahlung(TDTAUS& dt, qint64 blz, const QString& konto, const char* betrag, const QString& name = QStringLiteral("MEIER"),
             const QString& zweck = QStringLiteral("RE 1"), int textschluessel = 0)
{
    dt.NeuerDatensatz();
    // p has to be a reference: filling a copy would leave the current record empty when it is
    // posted.
    auto& p = dt.AktuellerDatensatz();
    p.Textschluessel = textschluessel;
    p.BLZ = blz;
    p.Kontonummer = konto;
    p.setBetrag(*Currency::parse(QString::fromLatin1(betrag)));
    p.Name = name;
    p.Verwendungszweck = zweck;
    dt.DatensatzUebernehmen();
}

} // namespace

TEST(DtausFile, EmptyFileIsHeaderAndTrailer)
{
    TDTAUS dt;
    kopf(dt);
    // The 60 zeros are four sums of 13, 17, 17 and 13 digits behind a seven-digit count. With the
    // 51 blanks the trailer comes to 128 bytes.
    const QByteArray e = "0128E" + blanks(5) + "0000000" + zeros(60) + blanks(51);
    ASSERT_EQ(e.size(), 128);
    EXPECT_EQ(dt.Bild(), SatzA + e);
    EXPECT_EQ(dt.Kennzeichen(), QStringLiteral("LK"));
    // Bild reflects the fields at the time of the call, so changing the direction afterwards turns
    // LK into GK without a new file.
    dt.setLastschriften(false);
    EXPECT_EQ(dt.Bild().mid(5, 2), QByteArray("GK"));
}

TEST(DtausFile, ShortPaymentIsOneConstantBlock)
{
    TDTAUS dt;
    kopf(dt);
    zahlung(dt, 10020030, QStringLiteral(" 1 "), "1234.56", QStringLiteral("Obsthof Meier"),
            QStringLiteral("Rechnung 4711"));
    // Length 0187 is the record without extension parts; the rest up to 256 is blank. Account " 1
    // " is trimmed and filled to ten digits, 1234.56 becomes 00000123456 cents, and Textschluessel
    // 0 comes out as 04000 in a debit file.
    const QByteArray c = "0187C" "00000000" "10020030" "0000000001" "0000000000000" "04000" " "
                         "00000000000" "37040044" "0532013000" "00000123456" "   "
                         "OBSTHOF MEIER              " "        " "MUELLER & SOEHNE GMBH      "
                         "RECHNUNG 4711              " "1" "  " "00"
        + blanks(2 + 27 + 2 + 27) + blanks(11);
    ASSERT_EQ(c.size(), 256);
    const QByteArray bild = dt.Bild();
    ASSERT_EQ(bild.size(), 128 + 256 + 128);
    EXPECT_EQ(bild.mid(128, 256), c);
}

TEST(DtausFile, TrailerSumsOverPayments)
{
    TDTAUS dt;
    kopf(dt);
    zahlung(dt, 10020030, QStringLiteral("1"), "1.00");
    zahlung(dt, 20030040, QStringLiteral("2"), "2.50");
    zahlung(dt, 30040050, QStringLiteral("3"), "1234.56");
    const QByteArray bild = dt.Bild();
    const QByteArray e = bild.right(128);
    EXPECT_EQ(e.mid(0, 10), QByteArray("0128E     "));
    // After the count come 13 zeros, the sum of accounts 1 + 2 + 3 = 6, the sum of bank codes
    // 60090120 and the cents 100 + 250 + 123456 = 123806.
    EXPECT_EQ(e.mid(10, 67), "0000003" + zeros(13) + "00000000000000006" + "00000000060090120" + "0000000123806");
    EXPECT_EQ(e.mid(77), blanks(51));
    EXPECT_EQ(dt.AnzahlDatensaetze(), 3);
    EXPECT_EQ(dt.SummeEURO(), *Currency::parse(QStringLiteral("1238.06")));

    // Filling an existing record again replaces its share of the sums.
    dt.NeuerDatensatz();
    auto& p = dt.AktuellerDatensatz();
    // Giving the number of a posted record makes DatensatzUebernehmen replace it instead of adding
    // a fourth. Accounts become 1 + 7 + 3 = 11 and cents 123806 - 250 + 1000 = 124556, while the
    // same bank code leaves its sum alone.
    p.SatzNummer = 2;
    p.BLZ = 20030040;
    p.Kontonummer = QStringLiteral("7");
    p.setBetrag(Currency::fromInt(10));
    p.Name = QStringLiteral("X");
    dt.DatensatzUebernehmen();
    EXPECT_EQ(dt.AnzahlDatensaetze(), 3);
    EXPECT_EQ(dt.Bild().right(128).mid(10, 67),
              "0000003" + zeros(13) + "00000000000000011" + "00000000060090120" + "0000000124556");
}

TEST(DtausFile, LongPurposeFillsTheTwoSlotsOfTheConstantBlock)
{
    TDTAUS dt;
    kopf(dt);
    // The purpose splits into 27 + 27 + 6 characters. The first part has its fixed place; the
    // other two become extensions of 29 bytes, a two-digit type and 27 characters. The length is
    // therefore 187 + 2 * 29 = 245, and 11 blanks fill the block.
    const QString zweck = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBBBBBBBBBBBCCCCCC");
    ASSERT_EQ(zweck.size(), 60);
    zahlung(dt, 10020030, QStringLiteral("1"), "1.00", QStringLiteral("MEIER"), zweck);
    const QByteArray bild = dt.Bild();
    ASSERT_EQ(bild.size(), 128 + 256 + 128);
    const QByteArray c = bild.mid(128, 256);
    EXPECT_EQ(c.mid(0, 4), QByteArray("0245"));
    EXPECT_EQ(c.mid(155, 27), QByteArray(27, 'A'));
    EXPECT_EQ(c.mid(185, 2), QByteArray("02"));
    EXPECT_EQ(c.mid(187, 29), "02" + QByteArray(27, 'B'));
    EXPECT_EQ(c.mid(216, 29), "02CCCCCC" + blanks(21));
    EXPECT_EQ(c.mid(245), blanks(11));
}

TEST(DtausFile, ThirdExtensionPartOpensASegment)
{
    TDTAUS dt;
    kopf(dt);
    const QString name = QString(27, QLatin1Char('N')) + QString(23, QLatin1Char('M'));
    const QString zweck = QString(27, QLatin1Char('A')) + QString(27, QLatin1Char('B')) + QStringLiteral("CCCCCC");
    // Name and purpose need three extensions, the name's part first: 187 + 3 * 29 = 274. Two fit
    // into the 256-byte block and the third opens a 128-byte segment, so the file has 128 + 256 +
    // 128 + 128 = 640 bytes.
    zahlung(dt, 10020030, QStringLiteral("1"), "1.00", name, zweck);
    const QByteArray bild = dt.Bild();
    ASSERT_EQ(bild.size(), 640);
    const QByteArray c = bild.mid(128, 256);
    EXPECT_EQ(c.mid(0, 4), QByteArray("0274"));
    EXPECT_EQ(c.mid(93, 27), QByteArray(27, 'N'));
    EXPECT_EQ(c.mid(185, 2), QByteArray("03"));
    EXPECT_EQ(c.mid(187, 29), "01" + QByteArray(23, 'M') + blanks(4));
    EXPECT_EQ(c.mid(216, 29), "02" + QByteArray(27, 'A').replace('A', 'B'));
    const QByteArray segment = bild.mid(384, 128);
    // A segment has room for four parts of 29 bytes and ends in 12 blanks; unused parts stay
    // blank.
    EXPECT_EQ(segment, "02CCCCCC" + blanks(21) + blanks(3 * 29) + blanks(12));
}

TEST(DtausFile, LongCompanyNameIsCutAtTheOriginatorsTwoParts)
{
    TDTAUS dt;
    kopf(dt);
    // The originator has the fixed 27 characters and one extension of type 03, 54 in total. HHH is
    // dropped, and AuftraggeberGekuerzt reports it. The header shows only the first 27.
    dt.setKundenname(QString(27, QLatin1Char('F')) + QString(27, QLatin1Char('G')) + QStringLiteral("HHH"));
    EXPECT_TRUE(dt.AuftraggeberGekuerzt());
    zahlung(dt, 10020030, QStringLiteral("1"), "1.00");
    const QByteArray bild = dt.Bild();
    EXPECT_EQ(bild.mid(23, 27), QByteArray(27, 'F'));
    const QByteArray c = bild.mid(128, 256);
    EXPECT_EQ(c.mid(0, 4), QByteArray("0216"));
    EXPECT_EQ(c.mid(128, 27), QByteArray(27, 'F'));
    EXPECT_EQ(c.mid(185, 31), "0103" + QByteArray(27, 'G'));
    EXPECT_EQ(bild.size(), 128 + 256 + 128);
}

TEST(DtausFile, TextsAreCleanedToTheDtausCharacters)
{
    // Runs of white space shrink to one blank before unsupported characters are dropped: "Straße
    // 12" loses a blank, while "A # B" keeps both blanks around the removed sign. Umlauts and ß
    // are written out, but é disappears.
    const struct { const char* in; const char* out; } cases[] = {
        {"Müller & Söhne GmbH", "MUELLER & SOEHNE GMBH"},
        {"Straße  12", "STRASSE 12"},
        {"A # B", "A  B"},
        {"Café", "CAF"},
        {"Äpfel/Öl-Übernahme 5%+$,.", "AEPFEL/OEL-UEBERNAHME 5%+$,."},
        {"Zeile 1\r\nZeile 2\nZ*3", "ZEILE 1 ZEILE 2 Z3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextBereinigen(QString::fromUtf8(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(DtausFile, PaymentsTheRecordCannotCarryAreRefused)
{
    // Limits covered: one to ten account digits without inner blanks, bank codes 10000000 to
    // 89999999, amounts from 0.01 to 999999999.99, names up to 54 characters. One cent above the
    // largest amount needs twelve digits where the record has eleven, and 0.004 is less than a
    // cent.
    const struct {
        qint64 blz;
        const char* konto;
        const char* betrag;
        int nameLaenge;
        const char* inMeldung;   // empty: accepted
    } cases[] = {
        {10020030, "123 456", "1.00", 5, "123 456"},
        {10020030, "123456789012", "1.00", 5, "123456789012"},
        {10020030, "12A", "1.00", 5, "12A"},
        {10020030, "", "1.00", 5, "Kontonummer"},
        {0, "1", "1.00", 5, "Bankleitzahl 0"},
        {90000000, "1", "1.00", 5, "90000000"},
        {9999999, "1", "1.00", 5, "9999999"},
        {10020030, "1", "-5.00", 5, "-5,00"},
        {10020030, "1", "0", 5, "0,00"},
        {10020030, "1", "0.004", 5, "Betrag"},
        {10020030, "1", "1000000000.00", 5, "1.000.000.000,00"},
        {10020030, "1", "1.00", 60, "60 Zeichen"},
        // what the record does carry
        {87096215, "1", "1.00", 5, ""},
        {89999999, " 0123456789 ", "999999999.99", 54, ""},
        {10000000, "1", "0.01", 50, ""},
    };
    for (const auto& c : cases) {
        TDTAUS dt;
        kopf(dt);
        // The image before the attempt proves that a refused payment leaves neither a record nor a
        // share in the trailer's sums.
        const QByteArray vorher = dt.Bild();
        QString meldung;
        try {
            zahlung(dt, c.blz, QString::fromLatin1(c.konto), c.betrag, QString(c.nameLaenge, QLatin1Char('N')));
        } catch (const DtausError& e) {
            meldung = e.message();
        }
        if (*c.inMeldung == 0) {
            EXPECT_TRUE(meldung.isEmpty()) << qPrintable(meldung);
            EXPECT_EQ(dt.AnzahlDatensaetze(), 1);
            EXPECT_EQ(dt.Bild().mid(128 + 13, 8), QByteArray::number(c.blz));
        } else {
            EXPECT_TRUE(meldung.contains(QString::fromUtf8(c.inMeldung))) << c.konto << " " << c.betrag << " -> "
                                                                         << qPrintable(meldung);
            EXPECT_EQ(dt.AnzahlDatensaetze(), 0);
            EXPECT_EQ(dt.Bild(), vorher);
        }
    }
}

TEST(DtausFile, HeaderSettersKeepFieldsOnValuesOutsideTheirRule)
{
    TDTAUS dt;
    kopf(dt);
    dt.setBLZ(90000000);
    EXPECT_EQ(dt.BLZ(), 37040044);
    // The execution day may lie 0 to 15 days after the creation date. Days -1 and 16 are ignored
    // without an exception, and day 15 is accepted.
    dt.setAusfuehrungstermin(Lauftag.addDays(-1));
    dt.setAusfuehrungstermin(Lauftag.addDays(16));
    EXPECT_EQ(dt.Ausfuehrungstermin(), Lauftag);
    dt.setAusfuehrungstermin(Lauftag.addDays(15));
    EXPECT_EQ(dt.Bild().mid(95, 8), QByteArray("20032024"));
    // Unlike the other two setters, this one does not keep the old value: a number that is too
    // long is cut to its first ten digits.
    dt.setKontonummer(QStringLiteral("123456789012"));
    EXPECT_EQ(dt.Kontonummer(), QStringLiteral("1234567890"));
    EXPECT_EQ(dt.Referenznummer(), QStringLiteral("00000000"));

    // A later house-bank change reaches the posted payments' originator fields.
    zahlung(dt, 10020030, QStringLiteral("1"), "1.00");
    // The originator's bank code is read from the header when Bild builds the record, not stored
    // at posting, so the change shows at byte 61 of the payment.
    dt.setBLZ(50010517);
    EXPECT_EQ(dt.Bild().mid(128 + 61, 8), QByteArray("50010517"));
}

TEST(DtausFile, CurrencyIsRefusedOncePaymentsArePosted)
{
    TDTAUS dt;
    kopf(dt);
    dt.setWaehrung(t_Waehrung::DM);
    EXPECT_EQ(dt.Bild().at(127), ' ');
    dt.setWaehrung(t_Waehrung::Euro);
    zahlung(dt, 10020030, QStringLiteral("1"), "2.00");
    // Amounts already summed in Euro would change their meaning under another currency, so the
    // setter throws and the field keeps its value.
    EXPECT_THROW(dt.setWaehrung(t_Waehrung::DM), DtausError);
    EXPECT_EQ(dt.Waehrung(), t_Waehrung::Euro);
    EXPECT_EQ(dt.Bild().right(128).mid(64, 13), QByteArray("0000000000200"));
}

TEST(DtausFile, SaveReplacesTheFileAndASumBeyondItsFieldStopsIt)
{
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("DTAUS0"));
    TDTAUS dt;
    kopf(dt);
    dt.setDateiname(pfad);
    zahlung(dt, 10020030, QStringLiteral("1"), "1.00");
    dt.Speichern();
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray gespeichert = f.readAll();
    f.close();
    EXPECT_EQ(gespeichert, dt.Bild());

    // 101 payments of the largest amount pass 13 digits of cents in the trailer.
    for (int i = 0; i < 101; ++i)
        zahlung(dt, 10020030, QStringLiteral("1"), "999999999.99");
    // With the payment already posted the sum is 10,099,999,999,999 cents, fourteen digits,
    // although each single amount fits. Speichern has to notice this before it touches the saved
    // file.
    EXPECT_THROW(dt.Speichern(), DtausError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gespeichert);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("DTAUS0")});

    dt.setDateiname(dir.filePath(QStringLiteral("fehlt/DTAUS0")));
    // NeueDatei drops the payments, so the next exception comes from the missing directory and not
    // from the sum again. The name is set anew to be independent of what NeueDatei resets.
    dt.NeueDatei(Lauftag);
    dt.setDateiname(dir.filePath(QStringLiteral("fehlt/DTAUS0")));
    EXPECT_THROW(dt.Speichern(), DtausError);
}
