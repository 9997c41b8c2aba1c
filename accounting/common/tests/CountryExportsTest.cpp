// The country exports on both engines: KHPOLEN.TXT against a file written by
// hand from its line layout, KHDATEN.DBF read back by an independent reader
// (python3-dbfread), the accounts, triples and currency rules of the Romania
// rows, and what a declined or broken export leaves.
#include "accounting/common/tests/HandoverFixture.h"

#include "accounting/common/handover/HandoverRun.h"
#include "accounting/common/handover/TDMFIBU.h"

#include "core/app/ErrorTags.h"
#include "core/db/Query.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::fibu;

namespace {

// A file that cannot be opened reads as "<missing>", so a failed comparison tells an absent file
// from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Prepares a run over both kinds for March 2024 and an existing output directory. The run's
// callbacks append what they receive to the lists below, so a test can check messages, questions
// and progress after the export returns.
class CountryExportsTest : public test::HandoverTest
{
protected:
    void SetUp() override
    {
        HandoverTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        out = tempDir() + "/FIBU";
        QDir().mkpath(out);
        for (KindRange* k : {&s.we, &s.wa}) {
            k->aktiv = true;
            k->vonDatum = QDate(2024, 3, 1);
            k->bisDatum = QDate(2024, 3, 31);
        }
        s.verzeichnis = out;
        dm = std::make_unique<TDMFIBU>(db());
        run = std::make_unique<HandoverRun>(*dm, HandoverUser{"ANNA", "Anna Berg", "Test", true});
        run->hinweis = [this](const QString& t) { hinweise << t; };
        // The answer is read from ja at the moment of the question, so a test can decline one
        // export and accept the next on the same run.
        run->frage = [this](const QString& t) { fragen << t; return ja; };
        run->frageJaNeinAbbruch = [this](const QString&) { return true; };
        run->fortschritt = [this](int p, const QString& t) {
            prozente << p;
            texte << t;
        };
    }

    // The values of one BELEG row. The tests fill it by position, so a new field belongs at the
    // end, with a default, or the existing calls shift.
    struct Kopf
    {
        const char* kz;
        const char* ba;
        qint64 nr, adresse;
        QDate datum;
        QString name1, name2, strasse, ort;
        int waehrkz = 1;
        const char* waehrbez = "EUR";
        bool storno = false;
        double faktor = 1.0;
    };
    // The values of one BELEGPOS row, also filled by position. The amounts are texts that go
    // through C() when the row is built, and an erzeuger left at {} is an invalid QVariant,
    // meaning no value.
    struct Pos
    {
        const char* posart;
        const char* artikel;
        const char* netto;
        const char* lwert;
        QVariant erzeuger = {};
        const char* art = "";
        int urbeleg = 0;
        int pfand = 0;
        double menge = 1, satz = 19;
        int preisart = 1;
    };
    // Inserts one document: the header with its hand-over mark BE_GDI still false, then its lines
    // numbered from 1. The due date is the document date plus 30 days, so 5 March 2024 falls due
    // on 4 April.
    void doc(const Kopf& k, const std::vector<Pos>& pos)
    {
        test::insertRow(db(), "BELEG",
                        {{"BE_KENNZEICHEN", k.kz}, {"BE_BELEGART", k.ba}, {"BE_NUMMER", k.nr}, {"BE_ADRESSNR", k.adresse},
                         {"BE_DATUM", k.datum}, {"BE_FALLDAT", k.datum.addDays(30)}, {"BE_NAME1", k.name1},
                         {"BE_NAME2", k.name2}, {"BE_STRASSE", k.strasse}, {"BE_ORT", k.ort}, {"BE_STORNO", k.storno},
                         {"BE_WAEHRKZ", k.waehrkz}, {"BE_WAEHRBEZ", k.waehrbez}, {"BE_WAEHRFAKT", k.faktor},
                         {"BE_STEUERNUMMER", QStringLiteral("RO%1").arg(k.adresse)}, {"BE_GDI", false}});
        int n = 0;
        for (const Pos& p : pos) {
            // A braced list is evaluated from left to right, so ++n in BP_POSNR has happened by
            // the time BP_BEZEICHNUNG reads n: the first line is position 1 and is called "Äpfel ł
            // 1". The romania test tells the lines apart by this text.
            QVariantMap row{{"BP_KENNZEICHEN", k.kz}, {"BP_BELEGART", k.ba}, {"BP_BELEGNUMMER", k.nr},
                            {"BP_POSNR", ++n}, {"BP_POSART", p.posart}, {"BP_HAUPTARTIKEL", p.artikel},
                            {"BP_BEZEICHNUNG", QStringLiteral("Äpfel ł %1").arg(n)}, {"BP_ADRESSNR", k.adresse},
                            {"BP_DATUM", k.datum}, {"BP_NETTO", QVariant::fromValue(C(p.netto))},
                            {"BP_LWERT", QVariant::fromValue(C(p.lwert))}, {"BP_ERZEUGER", p.erzeuger},
                            {"BP_ART", p.art}, {"BP_URBELEG", p.urbeleg}, {"BP_MENGE", p.menge}, {"BP_STSATZ", p.satz},
                            {"BP_PREISART", p.preisart}, {"BP_EKPREIS", QVariant::fromValue(C("1.2345"))},
                            {"BP_LPREIS", QVariant::fromValue(C("2.5"))}, {"BP_EINZELPREIS", QVariant::fromValue(C("3.125"))}};
            // Without a deposit number the column is left out of the insert altogether instead of
            // being written as 0.
            if (p.pfand)
                row.insert("BP_PFANDNR", p.pfand);
            test::insertRow(db(), "BELEGPOS", row);
        }
    }

    HandoverSettings s;
    QString out;
    // Declared before run, so run, which was built on *dm, is destroyed first.
    std::unique_ptr<TDMFIBU> dm;
    std::unique_ptr<HandoverRun> run;
    QStringList hinweise, fragen;
    QList<int> prozente;
    QStringList texte;
    bool ja = true;
};

TEST_P(CountryExportsTest, PolandWritesAnAddressLineBeforeEachNewAddress)
{
    // The second line of document 1 has no amount and must not appear in the file. The producer
    // number 7 of the first line fills the second column, which stays blank for the lines without
    // one.
    const QDate d(2024, 3, 5);
    doc({"V", "R", 1, 10001, d, "Müller & Söhne", "", "Hauptstr. 1", "Łódź"},
        {{"A", "4711", "10.50", "10.50", 7}, {"A", "4711", "0", "0"}, {"A", "4711", "1234.56", "1234.56"}});
    // The negative amount and the currency PLN check that sign and currency code reach the file as
    // they stand in the document.
    doc({"V", "R", 2, 10002, d, "Obsthof", "Filiale", "Weg 2", "Kraków", 2, "PLN"}, {{"A", "4711", "-5.00", "-5.00"}});
    // Net 2.00 and BP_LWERT 2.40 differ so that swapped columns would show: the expected line has
    // 2,40 before the date and 2,00 at its end.
    doc({"E", "R", 3, 20001, d, "Gärtnerei", "", "", "Poznań"}, {{"A", "4711", "2.00", "2.40", 20001}});
    // Neither a cancelled invoice, a credit note nor a line outside the ranges.
    doc({"V", "R", 4, 10001, d, "Storno", "", "", "", 1, "EUR", true}, {{"A", "4711", "9.00", "9.00"}});
    doc({"V", "G", 5, 10001, d, "Gutschrift", "", "", ""}, {{"A", "4711", "9.00", "9.00"}});
    // 1 April is the first day after the selected range, so an upper bound that is one day too
    // wide would add a line here.
    doc({"V", "R", 6, 10001, QDate(2024, 4, 1), "April", "", "", ""}, {{"A", "4711", "9.00", "9.00"}});

    // The date is passed in, so the head line reads 20240319 on whatever day the test runs.
    ASSERT_TRUE(run->ExportPolen(s, QDate(2024, 3, 19)));
    const QString expected = QString::fromUtf8(
        "n 20240319  AA\r\n"
        "d10001       Müller & Söhne                                              Hauptstr. 1                   Łódź                          \r\n"
        "d10001        7                           10,50 2024 03 05 EUR                10,50\r\n"
        "d10001                                  1234,56 2024 03 05 EUR              1234,56\r\n"
        "d10002       Obsthof                       Filiale                       Weg 2                         Kraków                        \r\n"
        "d10002                                    -5,00 2024 03 05 PLN                -5,00\r\n"
        "d20001       Gärtnerei                                                                                 Poznań                        \r\n"
        "d20001        20001                        2,40 2024 03 05 EUR                 2,00\r\n");
    // The file is decoded from Windows-1250 before comparing, which also proves that ü and ł were
    // written in that code page.
    EXPECT_EQ(kh::decode(readAll(out + "/KHPOLEN.TXT"), kh::Codepage::Windows1250).toStdString(), expected.toStdString());
    EXPECT_EQ(fragen, QStringList{"Daten exportieren ?"});
    EXPECT_EQ(prozente.last(), 100);
    // The count covers the amount lines: two for address 10001, one each for 10002 and 20001. The
    // head line, the three address lines and the line without an amount are not counted.
    EXPECT_TRUE(run->Ablaufprotokoll.contains("         4 Datensätze exportiert")) << run->Ablaufprotokoll.join('\n').toStdString();
    EXPECT_TRUE(run->Ablaufprotokoll.contains("Export beendet"));
}

TEST_P(CountryExportsTest, PolandDeclinedOrWithoutDirectoryWritesNothing)
{
    doc({"V", "R", 1, 10001, QDate(2024, 3, 5), "A", "", "", ""}, {{"A", "4711", "1.00", "1.00"}});
    // With the question answered no, there is no file, yet the protocol still receives its closing
    // count, with 0.
    ja = false;
    EXPECT_FALSE(run->ExportPolen(s));
    EXPECT_FALSE(QFile::exists(out + "/KHPOLEN.TXT"));
    EXPECT_TRUE(run->Ablaufprotokoll.contains("         0 Datensätze exportiert"));

    // The answer is yes again, so the directory, which nobody has created, is the one thing left
    // to stop the export.
    ja = true;
    s.verzeichnis = out + "/fehlt";
    EXPECT_FALSE(run->ExportPolen(s));
    EXPECT_EQ(hinweise.last(), QStringLiteral("FIBU-Ausgabeverzeichnis nicht vorhanden !"));
}

// The Romania table as the reader sees it: one JSON object per record.
QJsonArray readDbf(const QString& path, QString* error)
{
    // The script receives the path as its argument and prints the field descriptions and the
    // records as JSON. Strict decoding makes a byte that is not valid cp1250 raise an error, and
    // values are passed on as Python's str() writes them.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict')\n"
                            "print(json.dumps({'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],"
                            " 'records': [{k: (str(v) if v is not None else None) for k, v in r.items()} for r in t]}))"),
             path});
    // If the reader fails or takes longer than 30 seconds, no complete JSON arrives. The second
    // element is then no array, which the caller checks first, showing the error output as the
    // reason.
    p.waitForFinished(30000);
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    if (error)
        *error = QString::fromUtf8(p.readAllStandardError());
    // Element 0 holds the fields as [name, type, length, decimals], element 1 the records.
    QJsonArray both;
    both << doc.object().value("fields") << doc.object().value("records");
    return both;
}

// The number range of a selection stays on one side of the header-line join:
// carried over to the other side it made SQLite scan a range of lines for
// every header (minutes for 100,000 lines).
TEST_P(CountryExportsTest, SelectionsFindTheLinesOfAHeaderByItsNumber)
{
    if (isPostgres())
        GTEST_SKIP() << "the plan is SQLite's";
    for (const QString& sql : {dm->Qy_Polen.SQL(), dm->SH_ROMVK, dm->SH_ROMEK}) {
        // Only the plan is asked for, so empty tables are enough. The statement keeps its
        // parameters all the same, and they have to be bound before Open.
        db::Query plan(db(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        dm->bindRange(plan);
        plan.setParam(QStringLiteral("FALSCH"), false);
        plan.Open();
        int ranges = 0;
        for (; !plan.Eof(); plan.Next()) {
            const QString step = plan.FieldByName(QStringLiteral("detail")).asString();
            // A search over a range of numbers is reported with NUMMER>? or NUMMER<?, while the
            // lookup by a single number reads NUMMER=?. None of the plan's steps may be of the
            // first kind.
            if (step.contains(QStringLiteral("NUMMER>?")) || step.contains(QStringLiteral("NUMMER<?")))
                ++ranges;
        }
        EXPECT_EQ(ranges, 0) << sql.left(80).toStdString();
    }
}

TEST_P(CountryExportsTest, RomaniaTableHoldsTheListedColumnsAndTheRowRules)
{
    // The taxation value decides the journal: the customer with 3 gets "EU", while the customer
    // with 1 and the supplier with 2 leave it empty.
    test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_BESTEUERUNG", 1}});
    test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10002}, {"KD_BESTEUERUNG", 3}});
    test::insertRow(db(), "LIEFER", {{"LI_NUMMER", 20001}, {"LI_BESTEUERUNG", 2}});
    // The article has one account for each direction: the sales rows are expected with 8888 and
    // the purchase row with 3888. The deposit line takes 8500 from PFANDART instead.
    test::insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "SPEZ"}, {"HA_SPEZ_ERTRKTO", 8888}, {"HA_SPEZ_VERBKONTO", 3888}});
    test::insertRow(db(), "PFANDART", {{"PF_NUMMER", 3}, {"PF_WAKONTO", 8500}, {"PF_WEKONTO", 3500}});
    // All values are derived from the key, so the exported row itself tells which triple was
    // chosen: "VRZU" gives "C-VRZU".
    const auto triple = [](const char* g) { return RomTriple{g, QStringLiteral("C-%1").arg(g), QStringLiteral("T-%1").arg(g)}; };
    // The key is V or E, then R, then Z when the line's BP_ART is "Z", then U when it names a
    // source document. So "Z" with 4711 gives VRZU, "Z" with 0 gives VRZ, and a purchase without
    // "Z" but with 5 gives ERU. The credit note uses the R keys as well.
    for (const char* k : {"VR", "VRZ", "VRU", "VRZU", "ER", "ERZ", "ERU", "ERZU"})
        dm->RomVerkauf.insert(k, triple(k));
    // The price kind is the index into this list: 0 gives BUC, 1 KG and 2 LAD. The deposit line
    // has price kind 7, past the end, and gets an empty unit.
    dm->RomMengeneinheit = {"BUC", "KG", "LAD", "PAL"};
    const QDate d(2024, 3, 5);
    // An EU customer's invoice in a foreign currency: a credit line of a
    // source document, a deposit line; a domestic credit note; a purchase.
    doc({"V", "R", 10, 10002, d, "EU", "", "", "", 2, "CHF1", false, 1.5},
        {{"A", "SPEZ", "10.00", "10.00", {}, "Z", 4711, 0, 4, 19, 1}, {"P", "3", "2.00", "2.00", {}, "", 0, 3, 2, 19, 7}});
    doc({"V", "G", 11, 10001, d, "Inland", "", "", ""}, {{"A", "SPEZ", "-2.675", "-2.675", {}, "Z", 0, 0, 1, 9, 0}});
    // The quantity 12.5 checks that fractions survive in Cantitate.
    doc({"E", "R", 12, 20001, d, "Lieferant", "", "", ""}, {{"A", "SPEZ", "100.00", "100.00", {}, "", 5, 0, 12.5, 19, 2}});

    ASSERT_TRUE(run->ExportRumaenien(s));
    EXPECT_EQ(fragen, QStringList{"Daten jetzt exportieren"});
    // While the rows are read, the progress window names each row's tax number.
    EXPECT_TRUE(texte.contains("RO10002") && texte.contains("RO10001") && texte.contains("RO20001"))
        << texte.join('|').toStdString();
    QString error;
    const QJsonArray both = readDbf(out + "/KHDATEN.DBF", &error);
    ASSERT_TRUE(both[1].isArray()) << error.toStdString();
    QStringList columns;
    // Puts every field into the form "Name Type(length,decimals)", so that names, order and sizes
    // are compared in one step.
    for (const QJsonValue& f : both[0].toArray())
        columns << QStringLiteral("%1 %2(%3,%4)").arg(f[0].toString(), f[1].toString()).arg(f[2].toInt()).arg(f[3].toInt());
    EXPECT_EQ(columns, (QStringList{"Gestiune C(20,0)", "Cont_cor C(20,0)", "Tip_Doc C(20,0)", "Fel_Misc C(1,0)",
                                    "CodFur C(20,0)", "Numar N(10,0)", "Data C(8,0)", "Cont N(10,0)", "Cod C(15,0)",
                                    "Denumire C(50,0)", "UM C(10,0)", "Cantitate N(15,3)", "Pret_Achiz N(15,4)",
                                    "Pret_Liv N(15,4)", "Valoare N(15,2)", "TVA N(6,2)", "Val_TVA N(15,2)",
                                    "Pret_Valut N(15,4)", "Tip_Valut C(3,0)", "Curs_Valut N(15,6)", "DataScad C(8,0)",
                                    "Val_Valut N(15,2)", "Jurnal C(2,0)"}));
    const QJsonArray records = both[1].toArray();
    ASSERT_EQ(records.size(), 4);
    // The texts are what Python makes of the parsed numbers, so an amount of 10.00 reads "10.0".
    // The tax is net times rate: 2.00 at 19 % is 0.38, and -2.675 at 9 % is -0.24075, rounded to
    // -0.24. For the foreign currency, "CHF1" is cut to three letters and the amount stays the
    // document's own, not multiplied by the rate 1.5. Rows in EUR carry no currency and 0.0.
    struct Expected
    {
        const char *gestiune, *fel, *numar, *cont, *um, *valTva, *tipValut, *valValut, *jurnal, *denumire;
    };
    // By number and main article: within invoice 10 the deposit "3" before "SPEZ".
    const Expected expected[] = {
        {"VR", "2", "10", "8500", "", "0.38", "CHF", "2.0", "EU", "Äpfel ł 2"},
        {"VRZU", "2", "10", "8888", "KG", "1.9", "CHF", "10.0", "EU", "Äpfel ł 1"},
        {"VRZ", "2", "11", "8888", "BUC", "-0.24", "", "0.0", "", "Äpfel ł 1"},
        {"ERU", "1", "12", "3888", "LAD", "19.0", "", "0.0", "", "Äpfel ł 1"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject r = records[i].toObject();
        const Expected& e = expected[i];
        EXPECT_EQ(r["Gestiune"].toString(), e.gestiune);
        EXPECT_EQ(r["Cont_cor"].toString(), QStringLiteral("C-%1").arg(e.gestiune));
        EXPECT_EQ(r["Fel_Misc"].toString(), e.fel);
        EXPECT_EQ(r["Numar"].toString(), e.numar);
        EXPECT_EQ(r["Cont"].toString(), e.cont);
        EXPECT_EQ(r["UM"].toString(), e.um);
        EXPECT_EQ(r["Val_TVA"].toString(), e.valTva);
        EXPECT_EQ(r["Tip_Valut"].toString(), e.tipValut);
        EXPECT_EQ(r["Val_Valut"].toString(), e.valValut);
        EXPECT_EQ(r["Jurnal"].toString(), e.jurnal);
        EXPECT_EQ(r["Denumire"].toString(), QString::fromUtf8(e.denumire));
        // Both dates are stored as text in the order day, month, year.
        EXPECT_EQ(r["Data"].toString(), "05032024");
        EXPECT_EQ(r["DataScad"].toString(), "04042024");
    }
    EXPECT_EQ(records[1].toObject()["CodFur"].toString(), "RO10002");
    EXPECT_EQ(records[1].toObject()["Curs_Valut"].toString(), "1.5");
    EXPECT_EQ(records[1].toObject()["Pret_Achiz"].toString(), "1.2345");
    EXPECT_EQ(records[3].toObject()["Cantitate"].toString(), "12.5");

    // The rows stay on the data module's memory table for the viewer: the
    // table's columns, then the auxiliary ones, in the order of the file.
    db::MemTable& md = dm->MD_RUMAENIEN;
    // The memory table must still be open after the export has closed its file.
    ASSERT_TRUE(md.Active());
    QStringList names;
    for (int i = 0; i < md.fieldCount(); ++i)
        names << md.fields(i).name();
    QStringList expectedNames;
    for (const QJsonValue& f : both[0].toArray())
        expectedNames << f[0].toString();
    expectedNames << "KZ" << "BA" << "ART" << "EKCONT" << "VKCONT" << "URBELEG" << "WAEHRKZ" << "WAEHRBEZ"
                  << "PREISART" << "Data_1" << "DataScad_1" << "Jurnal_1";
    EXPECT_EQ(names, expectedNames);
    ASSERT_EQ(md.RecordCount(), 4);
    int i = 0;
    // Row i of the memory table is compared with record i of the file, so the loop also proves
    // that both have the same order.
    for (md.First(); !md.Eof(); md.Next(), ++i) {
        SCOPED_TRACE(i);
        const QJsonObject r = records[i].toObject();
        for (const char* c : {"Gestiune", "Fel_Misc", "CodFur", "Data", "UM", "Tip_Valut", "Jurnal", "Denumire"})
            EXPECT_EQ(md.FieldByName(c).asString(), r[c].toString()) << c;
        EXPECT_EQ(md.FieldByName("Numar").asInteger(), r["Numar"].toString().toLongLong());
        EXPECT_EQ(md.FieldByName("Cont").asInteger(), r["Cont"].toString().toLongLong());
        EXPECT_DOUBLE_EQ(md.FieldByName("Val_TVA").asCurrency().toDouble(), r["Val_TVA"].toString().toDouble());
        // The purchase invoice has the highest number and therefore comes last.
        EXPECT_EQ(md.FieldByName("KZ").asString(), i == 3 ? "E" : "V");
        EXPECT_EQ(md.FieldByName("Data_1").asDate(), d);
    }
    // The first row is the deposit line. Jurnal_1 keeps the customer's taxation value 3, from
    // which Jurnal got its "EU".
    md.First();
    EXPECT_EQ(md.FieldByName("ART").asString(), "");
    EXPECT_EQ(md.FieldByName("Jurnal_1").asInteger(), 3);
    md.Next();
    EXPECT_EQ(md.FieldByName("ART").asString(), "Z");
    EXPECT_EQ(md.FieldByName("URBELEG").asInteger(), 4711);

    // The close-out marks exactly the exported documents.
    ASSERT_TRUE(run->Abschliessen());
    // Four rows were exported but three documents are marked, because invoice 10 supplied two of
    // the rows.
    const QVariant marked = db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true});
    EXPECT_EQ(marked.toInt(), 3);
}

TEST_P(CountryExportsTest, RomaniaDeclinedOrBrokenLeavesNoTableAndNoCloseOut)
{
    test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_BESTEUERUNG", 1}});
    test::insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "SPEZ"}, {"HA_SPEZ_ERTRKTO", 8888}});
    doc({"V", "R", 10, 10001, QDate(2024, 3, 5), "A", "", "", ""},
        {{"A", "SPEZ", "1.00", "1.00"}, {"A", "SPEZ", "2.00", "2.00"}});
    // With purchases off, only the sales side is selected. Switching that off too, at the end,
    // leaves nothing to export.
    s.we.aktiv = false;

    ja = false;
    EXPECT_FALSE(run->ExportRumaenien(s));
    EXPECT_FALSE(QFile::exists(out + "/KHDATEN.DBF"));
    // A declined export gives the close-out nothing to mark, so it refuses.
    EXPECT_FALSE(run->Abschliessen());

    // An older table stays whole when the new one breaks off after its first row.
    QFile old(out + "/KHDATEN.DBF");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The content need not be a valid table: the test only checks that these bytes are still there
    // afterwards.
    old.write("old table");
    old.close();
    ja = true;
    // The document has two lines, so stopping after row 1 breaks the export off in the middle,
    // with the new table begun but incomplete.
    run->nachZeile = [](int n) {
        if (n == 1)
            throw std::runtime_error("Abbruch");
    };
    // The plain runtime_error has to come out as a TaggedError that starts with the export's tag.
    // An exception of another type would pass this handler and fail the test.
    try {
        run->ExportRumaenien(s);
        ADD_FAILURE() << "the broken export reports no success";
    } catch (const kh::TaggedError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("FIBU-(100) "))) << e.message().toStdString();
    }
    EXPECT_EQ(readAll(out + "/KHDATEN.DBF"), QByteArray("old table"));
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // raise the count above the one old table.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary table left behind";
    EXPECT_FALSE(run->Abschliessen());
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true}).toInt(), 0);

    // With neither kind active the export ends with a message and returns false, without raising
    // an error.
    s.wa.aktiv = false;
    EXPECT_FALSE(run->ExportRumaenien(s));
    EXPECT_EQ(hinweise.last(), QStringLiteral("keine Daten zur Auswahl !"));
}

KH_INSTANTIATE_DB_TEST(CountryExportsTest);

} // namespace
