// The month views and the online declaration on both engines, from one
// fixture of documents: what the views leave out, what they sum, and how the
// online counters number the message lines.
#include "exchange/khintrastat/rules/IntraDisk.h"
#include "exchange/khintrastat/rules/IntraOnline.h"
#include "exchange/khintrastat/rules/TDMINTRASTAT.h"

#include "core/base/Currency.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <cstdio>

using namespace kh;
using namespace kh::khintrastat;

namespace {

// Builds the same documents anew for each test on each engine. KHBASIS stays empty here, since the
// parameter rows are created when their queries are first opened.
class IntrastatDb : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be asked
        // for here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("LIEFER"),
                                  QStringLiteral("KUNDEN"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("WAEHRUNG"),
                                  QStringLiteral("KHBASIS"), QStringLiteral("PARAMETER")});
        // The views select from the tables, so the tables must exist first.
        test::createViews(db(), {QStringLiteral("INTRAEK"), QStringLiteral("INTRAVK"), QStringLiteral("INTRAEKD"),
                                 QStringLiteral("INTRAVKD")});
        // The blanks around the country codes are deliberate: the rows read back must show NL and
        // FR without them.
        partner("LIEFER", "LI", 70001, "NL ", "2");
        partner("LIEFER", "LI", 70002, "CH ", "1"); // not within the EU
        partner("KUNDEN", "KD", 10001, " FR", "3");
        article("TOM", "07020000");
        article("APF", "08081080");
        article("GUR", "07070005");
        // Arrivals of March 2009: two lines of one commodity, one with a mass,
        // one by colli times weight.
        document("E", "R", 1, 70001, QDate(2009, 3, 2), false);
        // The two lines form one row of the view: mass 1000.25 + 10 * 6.5 = 1065.25, amount 10.10
        // + 20.20 = 30.30.
        line("E", "R", 1, 1, "TOM", "Tomaten", 1000.25, 0, 0, 10.10, "ES");
        line("E", "R", 1, 2, "TOM", "Tomaten rund", 0, 10, 6.5, 20.20, "ES");
        // Documents 2 to 5 each differ from a declared arrival in one respect only, so a view that
        // drops one of its conditions lets exactly one of them in. Their 500 and 99 would then
        // show in the sums.
        document("E", "R", 2, 70001, QDate(2009, 3, 31), true); // cancelled
        line("E", "R", 2, 1, "TOM", "Tomaten", 500, 0, 0, 99, "ES");
        document("E", "R", 3, 70002, QDate(2009, 3, 5), false); // partner outside the EU
        line("E", "R", 3, 1, "TOM", "Tomaten", 500, 0, 0, 99, "ES");
        document("E", "G", 4, 70001, QDate(2009, 3, 6), false); // credit note
        line("E", "G", 4, 1, "TOM", "Tomaten", 500, 0, 0, 99, "ES");
        document("E", "R", 5, 70001, QDate(2009, 4, 1), false); // next month
        line("E", "R", 5, 1, "TOM", "Tomaten", 500, 0, 0, 99, "ES");
        document("E", "R", 6, 70001, QDate(2009, 3, 15), false);
        // The views keep this row. The online declaration gives it a number and then leaves it
        // out, which the counter checks below rely on.
        line("E", "R", 6, 1, "GUR", "", 300, 0, 0, 40.5, "IT"); // no description
        line("E", "R", 6, 2, "APF", "Äpfel", 200, 0, 0, 30.5, "IT");
        document("V", "R", 1, 10001, QDate(2009, 3, 20), false);
        // The mass 2.5 lies on a half, so the message must show 2.
        line("V", "R", 1, 1, "APF", "Äpfel", 2.5, 0, 0, 5.55, "", "05");
    }

    // The column names are built from the prefix, LI or KD, because both partner tables carry the
    // same three fields under their own prefix.
    void partner(const char* table, const char* pre, int nr, const char* land, const char* steuerart)
    {
        test::insertRow(db(), QLatin1String(table),
                        {{QStringLiteral("%1_NUMMER").arg(QLatin1String(pre)), nr},
                         {QStringLiteral("%1_LAENDERSCHLUESSEL").arg(QLatin1String(pre)), QLatin1String(land)},
                         {QStringLiteral("%1_STEUERART").arg(QLatin1String(pre)), QLatin1String(steuerart)}});
    }
    void article(const char* nr, const char* ware)
    {
        test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"),
                        {{QStringLiteral("HA_ARTIKELNUMMER"), QLatin1String(nr)},
                         {QStringLiteral("HA_WARENNUMMER"), QLatin1String(ware)}});
    }
    // kz, art and nr together tie a document to its lines; the number alone repeats, as arrival 1
    // and dispatch 1 show.
    void document(const char* kz, const char* art, int nr, int adr, QDate datum, bool storno)
    {
        test::insertRow(db(), QStringLiteral("BELEG"),
                        {{QStringLiteral("BE_KENNZEICHEN"), QLatin1String(kz)},
                         {QStringLiteral("BE_BELEGART"), QLatin1String(art)},
                         {QStringLiteral("BE_NUMMER"), nr},
                         {QStringLiteral("BE_ADRESSNR"), adr},
                         {QStringLiteral("BE_DATUM"), datum},
                         {QStringLiteral("BE_STORNO"), storno},
                         {QStringLiteral("BE_WAEHRKZ"), 1}});
    }
    // A masse of 0 makes the view take kolli times gewicht instead. The description is read as
    // UTF-8 because of "Äpfel"; the other texts are plain ASCII.
    void line(const char* kz, const char* art, int nr, int pos, const char* artikel, const char* text, double masse,
              double kolli, double gewicht, double netto, const char* uland, const char* region = "")
    {
        test::insertRow(db(), QStringLiteral("BELEGPOS"),
                        {{QStringLiteral("BP_KENNZEICHEN"), QLatin1String(kz)},
                         {QStringLiteral("BP_BELEGART"), QLatin1String(art)},
                         {QStringLiteral("BP_BELEGNUMMER"), nr},
                         {QStringLiteral("BP_POSNR"), pos},
                         {QStringLiteral("BP_POSART"), QStringLiteral("A")},
                         {QStringLiteral("BP_HAUPTARTIKEL"), QLatin1String(artikel)},
                         {QStringLiteral("BP_BEZEICHNUNG"), QString::fromUtf8(text)},
                         {QStringLiteral("BP_MASSE"), masse},
                         {QStringLiteral("BP_KART_ANZAHL"), kolli},
                         {QStringLiteral("BP_GEWICHT"), gewicht},
                         {QStringLiteral("BP_NETTO"), netto},
                         {QStringLiteral("BP_ULAND"), QLatin1String(uland)},
                         {QStringLiteral("BP_REGION"), QLatin1String(region)}});
    }

    // The month opened as the preparation opens it.
    void prepare(TDMINTRASTAT& dm, int monat, int jahr)
    {
        // The period has to be set before the queries open. Closing them first lets one module be
        // moved from month to month, since an open query would go on showing the rows it has.
        dm.setPeriode(monat, jahr);
        for (kh::db::Query* q : {&dm.QY_INTRASTAT_EKD, &dm.QY_INTRASTAT_EK, &dm.QY_INTRASTAT_VKD, &dm.QY_INTRASTAT_VK}) {
            q->Close();
            q->Open();
        }
    }

    // Fills both parameter rows, which Open creates if they are missing. The online row supplies
    // the sender's data, without which aufbereiten stops; the other one supplies what
    // dm.parameter() returns. Both queries are left open, so their buffers can fall behind the
    // database.
    void fillOnlineRow(TDMINTRASTAT& dm)
    {
        kh::db::Query& ol = dm.Qy_OLParameter;
        ol.Open();
        ol.Edit();
        const char* values[][2] = {{"KH_A1", "M1"},    {"KH_A2", "MAT1"},  {"KH_A3", "Obst GmbH"}, {"KH_A4", "12345"},
                                   {"KH_A5", "Bonn"},  {"KH_A6", "Weg"},   {"KH_A7", "1"},         {"KH_A8", "Huber"},
                                   {"KH_A9", "0228"},  {"KH_A10", "99"},   {"KH_A12", "BE1"}};
        for (const auto& v : values)
            ol.FieldByName(QLatin1String(v[0])).setValue(QString::fromUtf8(v[1]));
        ol.FieldByName(QStringLiteral("KH_L1")).setValue(false);
        ol.Post();
        kh::db::Query& is = dm.Qy_ISParameter;
        is.Open();
        is.Edit();
        const char* declaration[][2] = {{"KH_A1", "11"}, {"KH_A2", "05"}, {"KH_A8", "05"}, {"KH_A9", "12345"},
                                        {"KH_A11", "3"}};
        for (const auto& v : declaration)
            is.FieldByName(QLatin1String(v[0])).setValue(QString::fromUtf8(v[1]));
        is.Post();
    }

    // Needs the parameter row filled and the month's queries open, because it takes the row counts
    // from them. A direction that is switched off counts 0.
    OnlineLauf lauf(TDMINTRASTAT& dm, bool ek, bool vk)
    {
        OnlineLauf l;
        l.MitEingang = ek;
        l.MitVersendung = vk;
        l.AnzahlEingang = ek ? dm.QY_INTRASTAT_EK.RecordCount() : 0;
        l.AnzahlVersendung = vk ? dm.QY_INTRASTAT_VK.RecordCount() : 0;
        l.JahrText = QString::number(dm.AbrJahr);
        // Two digits are needed because the text becomes part of the file name: March 2009 gives
        // IOM_200903.XML.
        l.MonatText = QString::number(dm.AbrMonat).rightJustified(2, QLatin1Char('0'));
        const IntraParameter p = dm.parameter();
        // The parameters are numbered from 1 to 11, so element 0 is not set.
        for (int i = 1; i <= 11; ++i)
            l.Parameter[size_t(i)] = p.A(i);
        return l;
    }

    static OnlineKopf kopf() { return OnlineKopf{QStringLiteral("99"), QStringLiteral("00"), QString(), QString()}; }

    // Reads the stored value with a statement of its own, so a number that only stands in the
    // buffer of Qy_OLParameter does not count.
    int counter(const char* column)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM KHBASIS WHERE KH_ART = 'IST' AND KH_IND1 = '2'")
                                    .arg(QLatin1String(column)))
            .toInt();
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Follows the fixture through the views into the declaration file. Of the eight arrival lines four
// are left, and the two for tomatoes fall together, which makes three rows.
TEST_P(IntrastatDb, MonthlyViewsLeaveOutWhatIsNotDeclaredAndSumExactly)
{
    TDMINTRASTAT dm(db());
    prepare(dm, 3, 2009);
    const QList<IntraZeile> ek = TDMINTRASTAT::zeilen(dm.QY_INTRASTAT_EK);
    ASSERT_EQ(ek.size(), 3);
    // Ordered by commodity code: 07020000, 07070005, 08081080.
    const IntraZeile& tom = ek[0];
    EXPECT_EQ(tom.kz, QStringLiteral("E"));
    EXPECT_EQ(tom.land, QStringLiteral("NL"));
    EXPECT_EQ(tom.uLand, QStringLiteral("ES"));
    EXPECT_EQ(tom.warenNummer, QStringLiteral("07020000"));
    EXPECT_EQ(tom.monat.toInt(), 3);
    EXPECT_EQ(tom.jahr.toInt(), 2009);
    EXPECT_EQ(tom.bezeichnung, QStringLiteral("Tomaten"));
    // 1065.25 can be held exactly in a double, so the comparison does not depend on the order in
    // which the engine adds.
    EXPECT_DOUBLE_EQ(tom.gewicht.toDouble(), 1000.25 + 65);
    // Compared as Currency, because 10.10 and 20.20 have no exact double and their sum might
    // differ in the last digit.
    EXPECT_EQ(Currency::fromVariant(tom.gesamtbetrag), Currency::fromDouble(10.10) + Currency::fromDouble(20.20));
    EXPECT_EQ(ek[1].warenNummer, QStringLiteral("07070005"));
    EXPECT_EQ(ek[2].warenNummer, QStringLiteral("08081080"));

    const QList<IntraZeile> vk = TDMINTRASTAT::zeilen(dm.QY_INTRASTAT_VK);
    ASSERT_EQ(vk.size(), 1);
    EXPECT_EQ(vk[0].land, QStringLiteral("FR"));
    EXPECT_EQ(vk[0].uRegion, QStringLiteral("05"));
    EXPECT_EQ(Currency::fromVariant(vk[0].gesamtbetrag), Currency::fromDouble(5.55));

    // The document lines behind them: the month's four arrival lines.
    EXPECT_EQ(dm.QY_INTRASTAT_EKD.RecordCount(), 4);
    EXPECT_EQ(dm.QY_INTRASTAT_VKD.RecordCount(), 1);

    // The month's rows written as declaration lines.
    QTemporaryDir dir;
    IntraDisk disk;
    IntraParameter p;
    // The empty first entry keeps the index equal to the parameter number.
    const char* values[] = {"", "11", "05", "", "40000", "10000", "EK", "VK", "05", "12345", "", "3"};
    for (int i = 1; i <= 11; ++i)
        p.A(i) = QLatin1String(values[i]);
    const IntraDisk::Lauf lauf = disk.exportRichtung(Einkauf, ek, p, dir.filePath(QStringLiteral("EK.ASC")));
    ASSERT_TRUE(lauf.datei);
    const QByteArray bytes = readAll(dir.filePath(QStringLiteral("EK.ASC")));
    ASSERT_EQ(bytes.size(), 3 * 130);
    // The origin is ES here, so the consignment country does not step in. The mass 1065.25 becomes
    // 1065 and the amount 30.30 becomes 30, which stands in the line twice.
    EXPECT_EQ(bytes.left(128),
              QByteArray("110300001001  0512345000000001  NL05  1136            07020000 ES40000       1065")
                  + QByteArray(22, ' ') + "30" + QByteArray(9, ' ') + "30" + "03092" + QByteArray(7, ' '));
    // Each row is rounded before it is added, which gives 100. The exact sum would be 101.30.
    EXPECT_EQ(lauf.rechnungswert, Currency::fromInt(30 + 40 + 30)); // 30.30, 40.50, 30.50 to the even neighbour
}

// April holds only document 5 and February nothing, so the reopened queries must follow the new
// period. The second half opens the parameter queries on an empty KHBASIS.
TEST_P(IntrastatDb, AnotherMonthAndTheParameterRowsCreatedOnDemand)
{
    TDMINTRASTAT dm(db());
    prepare(dm, 4, 2009);
    EXPECT_EQ(dm.QY_INTRASTAT_EK.RecordCount(), 1);
    EXPECT_EQ(dm.QY_INTRASTAT_VK.RecordCount(), 0);
    prepare(dm, 2, 2009);
    EXPECT_EQ(dm.QY_INTRASTAT_EK.RecordCount(), 0);

    dm.Qy_ISParameter.Open();
    dm.Qy_OLParameter.Open();
    dm.Qy_ISParameter.Close();
    dm.Qy_ISParameter.Open(); // not a second row
    // One row for each of the two queries, and reopening must find the existing row instead of
    // adding another.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'IST'")).toInt(), 2);
    // The counters start apart, so arrivals are numbered from 100001 and dispatches from 200001.
    EXPECT_EQ(counter("KH_I1"), 100000);
    EXPECT_EQ(counter("KH_I2"), 200000);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A11 FROM KHBASIS WHERE KH_ART = 'IST' AND KH_IND1 = '2'"))
                  .toString()
                  .trimmed(),
              QStringLiteral("00"));
}

// The stored counter is the last number used. The three arrival rows take 100001 to 100003 in the
// order of their commodity codes, and the one in the middle has no description: its number is
// spent but does not appear in the message.
TEST_P(IntrastatDb, OnlineNumbersLinesOnFromTheCountersAndDropsIncompleteOnes)
{
    TDMINTRASTAT dm(db());
    fillOnlineRow(dm);
    prepare(dm, 3, 2009);
    QTemporaryDir exportDir;
    IntraOnline online(dm);
    QStringList protocol;
    online.protokoll = [&](const QString& s) { protocol << s; };
    // A fixed clock makes the time-stamped file name further down predictable.
    online.uhr = [] { return QDateTime(QDate(2009, 4, 2), QTime(9, 5, 7)); };
    OnlineLauf l = lauf(dm, true, false);
    QString datei;
    ASSERT_TRUE(online.aufbereiten(l, kopf(), exportDir.path(), datei)) << protocol.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFileInfo(datei).fileName(), QStringLiteral("IOM_200903.XML"));
    const QByteArray xml = readAll(datei);
    SCOPED_TRACE(xml.toStdString() + protocol.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(xml.contains("<mm name=\"Belegnummer\"><wert>100001</wert></mm>"));
    EXPECT_FALSE(xml.contains("<wert>100002</wert>")); // the row without description
    EXPECT_TRUE(xml.contains("<mm name=\"Belegnummer\"><wert>100003</wert></mm>"));
    EXPECT_TRUE(xml.contains("<mm name=\"Eigenmasse\"><wert>1065</wert></mm>"));
    EXPECT_EQ(xml.count("<segment>"), 1);
    EXPECT_TRUE(protocol.contains(QStringLiteral("tPositionEingang.Warenbezeichnung")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("1 Positionen nicht gemeldet")));
    EXPECT_EQ(protocol.last(), QStringLiteral("Export beendet"));
    // The counter moves on by three although only two lines were sent, so the number of the
    // dropped row is not given out later.
    EXPECT_EQ(counter("KH_I1"), 100003);
    EXPECT_EQ(counter("KH_I2"), 200000);
    // No temporary file may be left beside the finished message.
    EXPECT_FALSE(QFile::exists(datei + QStringLiteral(".tmp")));

    // Dispatches only: one segment "V", the arrivals counter stays; the user
    // keeps the existing file, so the message gets the time-stamped name.
    online.ueberschreiben = [](const QString&) { return false; };
    OnlineLauf v = lauf(dm, false, true);
    ASSERT_TRUE(online.aufbereiten(v, kopf(), exportDir.path(), datei));
    EXPECT_EQ(QFileInfo(datei).fileName(), QStringLiteral("IOM_090402090507.XML"));
    const QByteArray vxml = readAll(datei);
    EXPECT_EQ(vxml.count("<segment>"), 1);
    EXPECT_TRUE(vxml.contains("<hmm name=\"Verkehrsrichtung\"><wert>V</wert></hmm>"));
    EXPECT_TRUE(vxml.contains("<wert>200001</wert>"));
    EXPECT_TRUE(vxml.contains("<mm name=\"Eigenmasse\"><wert>2</wert></mm>")); // 2.5 to the even 2
    EXPECT_EQ(counter("KH_I1"), 100003);
    EXPECT_EQ(counter("KH_I2"), 200001);
}

// The counters may only move if the message has been written. Here both directions are prepared
// and the write then fails, so neither counter may keep the numbers taken for it.
TEST_P(IntrastatDb, FailedWriteLeavesNoFileAndTheCountersAsTheyWere)
{
    TDMINTRASTAT dm(db());
    fillOnlineRow(dm);
    prepare(dm, 3, 2009);
    QTemporaryDir exportDir;
    IntraOnline online(dm);
    QStringList protocol;
    online.protokoll = [&](const QString& s) { protocol << s; };
    // Stands in for the writing step and reports failure without creating anything.
    online.speichern = [](TtsmIntraStat&, const QString&) { return false; };
    OnlineLauf l = lauf(dm, true, true);
    QString datei;
    EXPECT_FALSE(online.aufbereiten(l, kopf(), exportDir.path(), datei));
    EXPECT_TRUE(QDir(exportDir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(protocol.last(), QStringLiteral("Abbruch Export"));
    EXPECT_FALSE(protocol.contains(QStringLiteral("Export beendet")));
    EXPECT_EQ(counter("KH_I1"), 100000);
    EXPECT_EQ(counter("KH_I2"), 200000);

    // A header value missing: stopped before anything is numbered.
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_A3 = '' WHERE KH_ART = 'IST' AND KH_IND1 = '2'"));
    // The UPDATE went past the query, whose buffer still holds the old sender name. Closing it
    // makes the next run read the row again.
    dm.Qy_OLParameter.Close();
    // Without the replacement the real writing step is back, so only the missing name can stop
    // this run.
    online.speichern = nullptr;
    // The first run also ended with "Abbruch Export"; its lines must not satisfy the checks below.
    protocol.clear();
    EXPECT_FALSE(online.aufbereiten(l, kopf(), exportDir.path(), datei));
    EXPECT_TRUE(protocol.contains(QStringLiteral("tAbsender.name")));
    EXPECT_EQ(protocol.last(), QStringLiteral("Abbruch Export"));
    EXPECT_EQ(counter("KH_I1"), 100000);
}

// Two connections compete for the one row that holds the counters. The refusal must come as a lock
// error, and after the other user has finished the same call must succeed with fresh numbers.
TEST_P(IntrastatDb, SecondUserPreparingAtTheSameTimeIsRefused)
{
    TDMINTRASTAT dm(db());
    fillOnlineRow(dm);
    prepare(dm, 3, 2009);

    auto other = openSecondConnection();
    TDMINTRASTAT otherDm(*other);
    otherDm.Qy_OLParameter.Open();
    // Edit takes the lock on the row and holds it until the Post below. Without it the first
    // aufbereiten would go through.
    otherDm.Qy_OLParameter.Edit(); // the other user is between reading and storing the counters

    QTemporaryDir exportDir;
    IntraOnline online(dm);
    OnlineLauf l = lauf(dm, true, false);
    QString datei;
    // Only a lock error is the expected refusal. Returning normally fails the test too, hence the
    // ADD_FAILURE behind the call.
    try {
        online.aufbereiten(l, kopf(), exportDir.path(), datei);
        ADD_FAILURE() << "the preparation ran beside the other user's";
    } catch (const kh::db::DbError& e) {
        EXPECT_TRUE(e.isLockError()) << e.what();
    }
    EXPECT_FALSE(QFile::exists(QDir(exportDir.path()).filePath(QStringLiteral("IOM_200903.XML"))));

    // The other user stores the numbers it used; ours follow on from them.
    otherDm.Qy_OLParameter.FieldByName(QStringLiteral("KH_I1")).setValue(100010);
    // Post stores 100010 and releases the row.
    otherDm.Qy_OLParameter.Post();
    // Our row was read before the other user's post: the counters are read
    // again under the lock.
    ASSERT_TRUE(online.aufbereiten(l, kopf(), exportDir.path(), datei));
    // Our own buffer still dates from fillOnlineRow, with the counter at 100000. Numbering from it
    // would give 100001, a number the other user may have used; read again under the lock, it
    // gives 100011.
    EXPECT_TRUE(readAll(datei).contains("<wert>100011</wert>"));
    // Three rows from 100010 on, with 100012 spent on the one without description.
    EXPECT_EQ(counter("KH_I1"), 100013);
}

// Two child processes run DISABLED_PrepareRepeatedly against this test's database and print the
// numbers they used. The parameter rows must be filled before they start, so that both find the
// same row and compete for it.
TEST_P(IntrastatDb, TwoProcessesPreparingAtOnceNeverRepeatANumber)
{
    TDMINTRASTAT dm(db());
    fillOnlineRow(dm);
    // The full name of the test in the child, with the engine as its last part, so that the
    // children work on the same engine as this test.
    const QString name = QStringLiteral("Engines/IntrastatDb.DISABLED_PrepareRepeatedly/")
                         + (isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    QMap<QString, QString> env = test::childDbSettings(dbParams());
    env.insert(QStringLiteral("DIR"), tempDir());
    const auto results = test::runChildTests(name, 2, env);
    ASSERT_EQ(results.size(), 2u);
    QList<int> numbers;
    int runs = 0;
    for (const auto& r : results) {
        EXPECT_EQ(r.exitCode, 0) << r.output.constData();
        // The output also carries the test framework's own lines; only those with the child's
        // marks are taken.
        for (const QByteArray& line : r.output.split('\n')) {
            if (line.startsWith("NR "))
                numbers << line.mid(3).toInt();
            else if (line == "RUN")
                ++runs;
        }
    }
    // If every attempt had been refused, the checks below would hold with no numbers at all.
    ASSERT_GT(runs, 0);
    const QSet<int> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number was handed out twice";
    // Three rows a run, the one without description numbered and left out.
    EXPECT_EQ(numbers.size(), runs * 2);
    // Holds only if no run's numbers were lost or overwritten. Thirty runs without a refusal, for
    // example, print 60 numbers and leave the counter at 100090.
    EXPECT_EQ(counter("KH_I1"), 100000 + runs * 3);
}

// The work of one child process. The DISABLED_ prefix keeps it out of ordinary runs, and the check
// at its start skips it if it is called without a parent.
TEST_P(IntrastatDb, DISABLED_PrepareRepeatedly)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    kh::db::Connection conn;
    conn.open(test::childDbParams());
    TDMINTRASTAT dm(conn);
    dm.setPeriode(3, 2009);
    // Only arrivals are prepared, so the other month queries can stay closed.
    dm.QY_INTRASTAT_EK.Open();
    // Each child writes to a directory named after its process id. Both use the same file name for
    // March, so in a shared directory one could read the other's message.
    const QString dir = QDir(test::childSetting(QStringLiteral("DIR"))).filePath(QString::number(QCoreApplication::applicationPid()));
    QDir().mkpath(dir);
    IntraOnline online(dm);
    // From the second run on the file exists; overwriting it means that it holds the numbers of
    // the latest run only.
    online.ueberschreiben = [](const QString&) { return true; };
    // A refused attempt uses up one of the fifteen turns, so the number of completed runs varies
    // and the parent counts the RUN lines.
    for (int i = 0; i < 15; ++i) {
        OnlineLauf l;
        l.MitEingang = true;
        l.AnzahlEingang = dm.QY_INTRASTAT_EK.RecordCount();
        l.JahrText = QStringLiteral("2009");
        l.MonatText = QStringLiteral("03");
        const IntraParameter p = dm.parameter();
        for (int k = 1; k <= 11; ++k)
            l.Parameter[size_t(k)] = p.A(k);
        QString datei;
        try {
            // Each turn starts with the parameter row closed, as after opening the program anew.
            dm.Qy_OLParameter.Close();
            if (!online.aufbereiten(l, kopf(), dir, datei))
                return;
        } catch (const kh::db::DbError& e) {
            // A lock error is the expected outcome when the other process is at work. Other
            // database errors are passed on and fail the child.
            if (!e.isLockError())
                throw;
            std::printf("REFUSED\n");
            QThread::msleep(3);
            continue;
        }
        // Printed only after aufbereiten has succeeded, so the parent's sums leave out the refused
        // turns.
        std::printf("RUN\n");
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        static const QByteArray tag = "<mm name=\"Belegnummer\"><wert>";
        // The numbers have six digits from 100001 on, so six characters behind the tag are the
        // whole number.
        for (qsizetype at = xml.indexOf(tag); at >= 0; at = xml.indexOf(tag, at + 1))
            std::printf("NR %d\n", xml.mid(at + tag.size(), 6).toInt());
        // Hands the lines over after each run, so they reach the parent even if a later turn ends
        // the process abruptly.
        std::fflush(stdout);
    }
}

// The names that come from this are spelled out in TwoProcessesPreparingAtOnceNeverRepeatANumber.
// If the prefix or the engine names change, that filter has to change with them.
KH_INSTANTIATE_DB_TEST(IntrastatDb);

// An arrival needs its origin but may lack region and mass. A dispatch needs all four values: each
// of its red cases takes one away from the complete row FR, ES, 05, 10.
TEST(IntraGrid, IncompleteRowsAreRed)
{
    const struct
    {
        const char *land, *uLand, *uRegion;
        double gewicht;
        bool versendung, rot;
    } cases[] = {
        {"NL", "", "", 10, false, true},   {"NL", "ES", "", 0, false, false}, {"FR", "ES", "05", 10, true, false},
        {"FR", "", "05", 10, true, true},  {"FR", "ES", "", 10, true, true},  {"", "ES", "05", 10, true, true},
        {"FR", "ES", "05", 0, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeileRot(QLatin1String(c.land), QLatin1String(c.uLand), QLatin1String(c.uRegion), c.gewicht,
                           c.versendung),
                  c.rot)
            << c.land << "/" << c.uLand << "/" << c.uRegion << "/" << c.gewicht;
}

// The last day has to follow the length of the month, with February in a leap year and in a common
// year, and December, where the following month lies in the next year.
TEST(IntraPeriod, MonthBoundsAndFileNames)
{
    EXPECT_EQ(letzterTag(12, 2009), QDate(2009, 12, 31));
    EXPECT_EQ(letzterTag(2, 2024), QDate(2024, 2, 29));
    EXPECT_EQ(letzterTag(2, 2023), QDate(2023, 2, 28));
    EXPECT_EQ(ersterTag(3, 2009), QDate(2009, 3, 1));
    OnlineLauf l;
    l.JahrText = QStringLiteral("2009");
    l.MonatText = QStringLiteral("09");
    EXPECT_EQ(meldungsDatei(QStringLiteral("/t/EXPORT/"), l), QStringLiteral("/t/EXPORT/IOM_200909.XML"));
    // The directory is given without a closing separator and must come back with one, in the
    // platform's notation.
    EXPECT_EQ(senderArgument(QStringLiteral("/t/EXPORT")), QDir::toNativeSeparators(QStringLiteral("/t/EXPORT/")));
}
