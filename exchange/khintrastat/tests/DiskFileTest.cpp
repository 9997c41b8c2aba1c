// The declaration files against lines written by hand from the record
// layouts: positions, running numbers, rounding, the failure paths.
#include "exchange/khintrastat/rules/IntraDecimal.h"
#include "exchange/khintrastat/rules/IntraDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh;
using namespace kh::khintrastat;

namespace {

// A complete set that PCheckParameter accepts although A(3) and A(10) stay unset. Tests that need
// a gap clear one entry of their own copy.
IntraParameter parameters()
{
    IntraParameter p;
    p.A(1) = QStringLiteral("11");
    p.A(2) = QStringLiteral("05");
    p.A(4) = QStringLiteral("40000");
    p.A(5) = QStringLiteral("10000");
    p.A(6) = QStringLiteral("EK0309");
    p.A(7) = QStringLiteral("VK0309");
    p.A(8) = QStringLiteral("05");
    p.A(9) = QStringLiteral("12345");
    p.A(11) = QStringLiteral("3");
    return p;
}

// Month and year are fixed at March 2009, which the lines show as 03 and 09. Mass and amount stay
// QVariant so that a test can pass a double, an integer or a text such as "2,5".
IntraZeile row(const char* kz, const char* land, const char* uLand, QVariant masse, QVariant betrag,
               const char* ware = "07020000")
{
    IntraZeile z;
    z.kz = QLatin1String(kz);
    z.monat = 3;
    z.jahr = 2009;
    z.land = QLatin1String(land);
    z.uLand = QLatin1String(uLand);
    z.warenNummer = QLatin1String(ware);
    z.bezeichnung = QStringLiteral("Tomaten");
    z.gewicht = masse;
    z.gesamtbetrag = betrag;
    return z;
}

// A file that can't be opened and an empty file both give an empty array, so a test that must tell
// them apart also asks QFile::exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One IntraDisk with its messages and its own directory, which is removed with it. The callbacks
// capture this, so a DiskRun must stay where it was built.
struct DiskRun
{
    IntraDisk disk;
    QStringList errors, protocol;
    QTemporaryDir dir;
    DiskRun()
    {
        disk.fehler = [this](const QString& s) { errors << s; };
        disk.protokoll = [this](const QString& s) { protocol << s; };
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

// 128 characters and CR LF, 130 bytes in all. Counted from 0, the origin stands at 62 to 64, the
// mass right-justified at 70 to 80, and month and year at 116 to 119.
const QByteArray kArrivalLine =
    "110300001001  0512345000000001  NL05  1136            07020000 NL40000       1234                    1236       "
    "123603092       \r\n";

} // namespace

// The mass 1234.5 and the amount 1235.5 both lie on a half and go to the even neighbour, 1234 and
// 1236. Rounding halves up would write 1235 for the mass.
TEST(IntraDiskFile, ArrivalLineMatchesTheHandWrittenRecord)
{
    DiskRun r;
    const IntraDisk::Lauf lauf = r.disk.exportRichtung(
        Einkauf, {row("E", "NL", "", 1234.5, 1235.5)}, parameters(), r.path("EK.ASC"));
    ASSERT_TRUE(lauf.datei) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readAll(r.path("EK.ASC")), kArrivalLine);
    EXPECT_EQ(lauf.rechnungswert, Currency::fromInt(1236));
    EXPECT_EQ(r.disk.anmeldeMonat(), QStringLiteral("03.2009"));
    EXPECT_TRUE(r.protocol.contains(QStringLiteral("1 Positionen geschrieben")));
    EXPECT_TRUE(r.protocol.contains(QStringLiteral("Rechnungswert     :  1236.00")));
}

// Dispatch records place some fields differently from arrivals: a blank follows the leading "22",
// the commodity code starts at 52 instead of 54 and the month at 118 instead of 116.
TEST(IntraDiskFile, DispatchLinesCarryTheirPositionsAndRunningNumbers)
{
    DiskRun r;
    // Texts with a decimal comma and with a decimal point must both be read as numbers.
    IntraZeile first = row("V", "FR", "", QStringLiteral("2,5"), QStringLiteral("10.5"));
    IntraZeile second = row("V", "FR", "", 7, 3);
    first.monat = 3;
    const IntraDisk::Lauf lauf = r.disk.exportRichtung(Verkauf, {first, second}, parameters(), r.path("VK.ASC"));
    ASSERT_TRUE(lauf.datei) << r.errors.join(QLatin1Char('\n')).toStdString();
    const QByteArray bytes = readAll(r.path("VK.ASC"));
    ASSERT_EQ(bytes.size(), 2 * 130);
    const QByteArray l1 = bytes.left(128), l2 = bytes.mid(130, 128);
    EXPECT_EQ(bytes.mid(128, 2), "\r\n");
    EXPECT_EQ(l1.left(13), "22 0300001001");
    EXPECT_EQ(l2.mid(7, 6), "001002");
    EXPECT_EQ(l1.mid(31, 5), " FR05");
    EXPECT_EQ(l1.mid(118, 5), "03092");
    EXPECT_EQ(l1.mid(70, 11), "          2");  // 2,5 to the even 2
    EXPECT_EQ(l1.mid(94, 11), "         10");  // 10.5 to the even 10
    EXPECT_EQ(l1.mid(52, 8), "07020000");
    EXPECT_EQ(l1.mid(65, 5), "10000");
    EXPECT_EQ(l1.mid(15, 13), "0512345000000");
    // The total adds the rounded amounts of the lines, 10 + 3 = 13. Adding first would give 13.5.
    EXPECT_EQ(lauf.rechnungswert, Currency::fromInt(13));
}

// An empty origin and the origin DE both give way to the consignment country NL; ES is kept. The
// field is three wide, so the two letters follow a blank.
TEST(IntraDiskFile, OriginFallsBackToTheConsignmentCountry)
{
    const struct
    {
        const char* uLand;
        const char* expected;
    } cases[] = {{"", " NL"}, {"DE", " NL"}, {"ES", " ES"}};
    for (const auto& c : cases) {
        DiskRun r;
        QString line;
        ASSERT_TRUE(r.disk.PCreateStrBuffer(Einkauf, row("E", "NL", c.uLand, 1, 1), parameters(), 1001, line));
        EXPECT_EQ(line.mid(62, 3), QLatin1String(c.expected)) << c.uLand;
    }
}

// Amounts and masses accept a comma or a point but no thousands separator, and a value rounded to
// zero loses its minus. "NLD" is refused although it would fit the width of 3.
TEST(IntraDiskFile, FieldConversionRules)
{
    const struct
    {
        int nr;
        const char* source;
        int width;
        const char* expected; // nullptr: refused with the error flag
    } cases[] = {
        {1221, "7", 2, "07"},
        {1221, "12", 2, "12"},
        {1222, "2009", 2, "09"},
        {143, "12345", 11, "12345000000"},
        {160, "NL", 3, " NL"},
        {1170, "1234,5", 11, "       1234"},
        {1200, "1235.5", 11, "       1236"},
        {1200, "-0.5", 11, "          0"},
        {1200, "2.5000001", 11, "          3"},
        {1221, "x", 2, nullptr},
        {1222, "", 2, nullptr},
        {160, "NLD", 3, nullptr},
        {1140, "0702000", 8, nullptr},
        {1200, "1.234,5", 11, nullptr},
        {142, "5", 2, nullptr},   // a field of the wrong width
        {999, "1", 1, nullptr},   // a number without a rule
    };
    for (const auto& c : cases) {
        // A new run for each case, because a refusal leaves fehlerFlag set and its message in the
        // list, which must hold exactly one entry.
        DiskRun r;
        QString out;
        const bool ok = r.disk.FCopyField(c.nr, QLatin1String(c.source), c.width, out);
        if (c.expected) {
            EXPECT_TRUE(ok) << c.nr << " " << c.source;
            EXPECT_EQ(out, QLatin1String(c.expected)) << c.nr << " " << c.source;
        } else {
            EXPECT_FALSE(ok) << c.nr << " " << c.source;
            EXPECT_TRUE(r.disk.fehlerFlag);
            EXPECT_EQ(r.errors.size(), 1);
        }
    }
}

// One bad row voids the whole output: the file of its direction goes, the other direction is not
// started and the output directory stays empty.
TEST(IntraDiskFile, ShortCommodityCodeWritesNoFileAndCopiesNothing)
{
    DiskRun r;
    QTemporaryDir out;
    // A file of an earlier run must not survive either, or it could be taken for this month's
    // declaration.
    QFile stale(r.path("EK0309.ASC"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    // The sound row comes first, so the failure strikes after one line could already have been
    // written.
    const QList<IntraZeile> ek{row("E", "NL", "", 1, 1), row("E", "NL", "", 1, 1, "0702000")};
    const QList<IntraZeile> vk{row("V", "FR", "", 1, 1)};
    const IntraDisk::Ausgabe a = r.disk.ausgabeErzeugen(true, true, &ek, &vk, parameters(), r.dir.path(), out.path());
    ASSERT_FALSE(r.errors.isEmpty());
    EXPECT_TRUE(r.errors.first().startsWith(QStringLiteral("Fehler: Die Warennummer muß 8-stellig sein!")));
    EXPECT_TRUE(r.errors.first().contains(QStringLiteral("hat aber 7 Stellen")));
    EXPECT_FALSE(QFile::exists(r.path("EK0309.ASC")));
    EXPECT_FALSE(QFile::exists(r.path("VK0309.ASC"))); // the dispatches are not run after it
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(a.status.startsWith(QStringLiteral("Datenaufbereitung endete mit Fehlern!")));
}

// A month without rows is a success with a file of zero bytes. The existence check is needed
// because readAll gives the same result for a missing file.
TEST(IntraDiskFile, EmptyMonthWritesAnEmptyFileAndCountsZero)
{
    DiskRun r;
    const IntraDisk::Lauf lauf = r.disk.exportRichtung(Verkauf, {}, parameters(), r.path("VK.ASC"));
    EXPECT_TRUE(lauf.datei);
    EXPECT_TRUE(QFile::exists(r.path("VK.ASC")));
    EXPECT_EQ(readAll(r.path("VK.ASC")), QByteArray());
    EXPECT_TRUE(r.protocol.contains(QStringLiteral("0 Positionen geschrieben")));
}

// An empty kz in the first row ends the run before a file exists. The message goes out, but
// fehlerFlag stays false, unlike after a refused field.
TEST(IntraDiskFile, FirstRowWithoutKindIsNoValidDeclaration)
{
    DiskRun r;
    const IntraDisk::Lauf lauf = r.disk.exportRichtung(Einkauf, {row("", "NL", "", 1, 1)}, parameters(), r.path("E.ASC"));
    EXPECT_TRUE(lauf.keineGueltigen);
    EXPECT_FALSE(QFile::exists(r.path("E.ASC")));
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("Für den Einkauf liegen kein gültigen Sätze vor.")});
    EXPECT_FALSE(r.disk.fehlerFlag);
}

// Each case clears one entry of an otherwise complete set, so the single message must quote the
// name of just that entry.
TEST(IntraDiskFile, ParameterCheckNamesTheFirstMissingOne)
{
    const struct
    {
        int clear;
        const char* name;
    } cases[] = {{6, "Materialnummer für den Einkauf"}, {9, "Ident-Nummer"}, {11, "Verkehrszweig"},
                 {5, "Statistesches Verfahren für den Verkauf"}};
    for (const auto& c : cases) {
        DiskRun r;
        IntraParameter p = parameters();
        p.A(c.clear).clear();
        EXPECT_FALSE(r.disk.PCheckParameter(p));
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(r.errors.first().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.name))))
            << r.errors.first().toStdString();
    }
    // The counter-check: the untouched set passes, so the refusals above come from the cleared
    // entry.
    DiskRun ok;
    EXPECT_TRUE(ok.disk.PCheckParameter(parameters()));
}

// Follows the file from the data directory to the target, byte for byte, and then calls
// PCopyToDisk alone for the two special targets.
TEST(IntraDiskFile, CopyToTheOutputDirectory)
{
    DiskRun r;
    QTemporaryDir out;
    const QList<IntraZeile> ek{row("E", "NL", "", 1234.5, 1235.5)};
    // The dispatches are switched off, so their list may be null.
    const IntraDisk::Ausgabe a = r.disk.ausgabeErzeugen(true, false, &ek, nullptr, parameters(), r.dir.path(), out.path());
    EXPECT_EQ(readAll(QDir(out.path()).filePath(QStringLiteral("EK0309.ASC"))), kArrivalLine);
    EXPECT_TRUE(a.status.startsWith(QStringLiteral("Datenaufbereitung abgeschlossen!")));
    // The data directory as target: nothing to copy, success.
    EXPECT_TRUE(r.disk.PCopyToDisk(r.dir.path(), r.dir.path(), QStringLiteral("EK0309"), QStringLiteral("Einkauf")));
    // No room on the target: refused with the size message.
    r.disk.freierPlatz = [](const QString&) { return qint64(10); };
    // The file holds one line of 130 bytes against the 10 reported as free, so the copy is refused
    // and nothing may appear in the target.
    QTemporaryDir small;
    EXPECT_FALSE(r.disk.PCopyToDisk(r.dir.path(), small.path(), QStringLiteral("EK0309"), QStringLiteral("Einkauf")));
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Dateiausgabe für Einkauf schlug fehl.")));
    EXPECT_TRUE(r.errors.join(QString()).contains(QStringLiteral("ist zu groß für die Diskette")));
    EXPECT_FALSE(QFile::exists(QDir(small.path()).filePath(QStringLiteral("EK0309.ASC"))));
}

// The value is rounded from its decimal text, not by adding 0.5. For 0.49999999999999994 that sum
// would come out as 1.0 in a double, while the text lies below the half and gives 0.
TEST(IntraDecimal, RoundsTheExactDecimalHalfToEven)
{
    const struct
    {
        QVariant value;
        qint64 expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {1234.5, 1234}, {1235.5, 1236},
                 {0.49999999999999994, 0}, {QStringLiteral("3,5"), 4}, {QVariant::fromValue(Currency::fromRaw(25001)), 3}};
    // A refused text would show up as -999, which no case expects.
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(decimalText(c.value)).value_or(-999), c.expected) << decimalText(c.value).toStdString();
    int position = 0;
    // The position counts from 1: in "12a" the offending letter is the third character.
    EXPECT_FALSE(roundHalfEven(QStringLiteral("12a"), &position));
    EXPECT_EQ(position, 3);
}
