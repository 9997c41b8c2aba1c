// The shipped stock templates print their fixture rows to PDF on both
// engines (read back with pdftotext): batches, statements, availability,
// orders and the stocktaking list; the deposit statement with its balances.
#include "stock/DepositStatement.h"
#include "stock/tests/StockFixture.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace kh;

namespace {

// Adds printing to the stock fixture: a data set goes through a shipped template into a PDF and
// comes back as plain text, so the tests can search for words and amounts as a reader would see
// them.
class StockTemplates : public kh::test::StockDbTest
{
protected:
    QString print(const QString& name, kh::db::DataSet& data, kh::db::DataSet* second = nullptr)
    {
        // The name is a constant; PARAMETER serves to give exactly one row, the one SetUp
        // inserted.
        kh::db::Query firma(db(), QStringLiteral("SELECT 'Obsthof Lindenhain' AS PA_FIRMENNAME1 FROM PARAMETER"));
        firma.Open();
        report::DataSetSource d(data), f(firma);
        // Declared outside the if below because the pipeline keeps using the source until Print
        // has run.
        std::unique_ptr<report::DataSetSource> s;
        report::Pipeline pd(QStringLiteral("BDEPDaten")), pf(QStringLiteral("BDEPFirma")), ps(QStringLiteral("BDEPDATEN_1"));
        pd.setSource(&d);
        pf.setSource(&f);
        report::Report r;
        r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + name);
        r.Pipelines.add(&pd);
        r.Pipelines.add(&pf);
        if (second) {
            s = std::make_unique<report::DataSetSource>(*second);
            ps.setSource(s.get());
            ps.setVisible(true);
            r.Pipelines.add(&ps);
        }
        r.DeviceType = report::DevicePdf;
        // The output name keeps the template's own ending, as in INV_Inventur.rtm.pdf.
        r.TextFileName = dir.filePath(name + QStringLiteral(".pdf"));
        r.Print();
        QProcess tool;
        // The final "-" sends the text to standard output, and -layout keeps labels and amounts
        // placed as on the page.
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.TextFileName, QStringLiteral("-")});
        // Fails when the tool cannot be started or takes longer than 30 seconds. The test goes on,
        // and its text checks then work on whatever was read.
        EXPECT_TRUE(tool.waitForFinished(30000));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // The folder and its PDFs are removed when the test's fixture object is destroyed.
    QTemporaryDir dir;
};

TEST_P(StockTemplates, EachTemplatePrintsItsRows)
{
    Line l;
    // A booked delivery of 12 A1; the kind "L" and the article are the defaults of Line.
    l.kz = "E"; l.menge = l.kolli = 12; l.datum = QDate(2024, 3, 4);
    book(l);
    // These rows are written ready-made, so the templates are tested and not the calculations. The
    // numbers still agree: 11 counted at 1.5 is 16.5, expected in print as "16,50".
    insert(QStringLiteral("INVENTUR"), {{"IV_HAUPTARTIKEL", "A1"}, {"IV_BEZEICHNUNG", "Elstar"}, {"IV_SOLLMENGE", 12.0},
                                        {"IV_ISTMENGE", 11.0}, {"IV_ISTPREIS", 1.5}, {"IV_ISTWERT", 16.5}});
    // The 16 expected in print fits 12 in stock plus 6 bought less 2 sold.
    insert(QStringLiteral("VERFUEGBAR"), {{"VB_ARTIKEL", "A1"}, {"VB_TEXT", "Elstar"}, {"VB_DATUM", QDate(2024, 3, 5)},
                                          {"VB_EKMENGE", 6.0}, {"VB_VKMENGE", 2.0}, {"VB_MENGE", 16.0}});
    // Header and line share number 77. The name Sommer stands in the header, as the line has no
    // name of its own.
    insert(QStringLiteral("BELEG"), {{"BE_KENNZEICHEN", "E"}, {"BE_BELEGART", "B"}, {"BE_NUMMER", 77}, {"BE_NAME1", "Sommer"}});
    insert(QStringLiteral("BELEGPOS"), {{"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "B"}, {"BP_BELEGNUMMER", 77},
                                        {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "B2"}, {"BP_BEZEICHNUNG", "Birnen"},
                                        {"BP_LIEFDAT", QDate(2024, 3, 6)}, {"BP_KART_ANZAHL", 9.0}, {"BP_MENGE", 90.0}});
    struct Case { const char* file; const char* sql; const char* expect; };
    // The expected texts must match the printed ones letter by letter, so a change of wording in a
    // template needs a change here.
    const Case cases[] = {
        {"STAPEL_Artikel.rtm", "SELECT * FROM BELEGPOS WHERE BP_POSART = 'A' AND BP_KENNZEICHEN = 'E' AND BP_BELEGART = 'L'",
         "Lagerbuchungen Artikel"},
        {"STAPEL_Pfand.rtm", "SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E'", "Lagenbuchungen Pfand"},
        {"KTAA_Kontoauszug.rtm", "SELECT * FROM KTAUSZUGART WHERE BP_HAUPTARTIKEL = 'A1'", "Kontoauszug Artikel"},
        {"VB_Verfuegbarkeit.rtm", "SELECT * FROM VERFUEGBAR", "16"},
        {"VB_Bestellungen.rtm", "SELECT * FROM BESTELLUNGEN", "Sommer"},
        {"INV_Inventur.rtm", "SELECT * FROM INVENTUR", "16,50"},
    };
    // Article A1 is handed to every template in the list as the second data set, opened once for
    // the whole loop.
    kh::db::Query haupt(db(), QStringLiteral("SELECT * FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'A1'"));
    haupt.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        kh::db::Query q(db(), QString::fromLatin1(c.sql));
        q.Open();
        const QString text = print(QString::fromLatin1(c.file), q, &haupt);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.expect))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Obsthof Lindenhain"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1"))) << text.toStdString();
    }
}

// The account starts with 20 from the end of 2023. January adds 5, February 7 and March 4, and the
// statement covers February alone.
TEST_P(StockTemplates, TheDepositStatementRunsFromTheStartBalanceToTheEndBalance)
{
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VJDATUM, "
                             "AA_VKMENGE, AA_BESTAND) VALUES ('K', 'P', 10001, '3', 20, '2023-12-31', 0, 20)"));
    Line d;
    // A deposit line names the deposit item as its article, as text; "3" is the PFANDART row from
    // SetUp and the AA_HARTNR above.
    d.posart = "P"; d.artikel = QStringLiteral("3"); d.adresse = 10001; d.adrart = true;
    for (const auto& [day, n] : {std::pair{QDate(2024, 1, 10), 5.0}, {QDate(2024, 2, 10), 7.0}, {QDate(2024, 3, 10), 4.0}}) {
        d.datum = day;
        d.kolli = d.menge = n;
        book(d);
    }
    kh::db::MemTable rows;
    depositStatement(db(), QStringLiteral("K"), 10001, QDate(2024, 2, 1), QDate(2024, 2, 28), rows);
    // February holds one booking, and the field checks below need a current row, so another count
    // ends the test.
    ASSERT_EQ(rows.RecordCount(), 1);
    // 20 plus January's 5 is 25 at the start. February's 7 makes 32 for both the line and the end;
    // counting March as well would give 36.
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("VONSALDO")).asFloat(), 25);
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("SALDO")).asFloat(), 32);
    EXPECT_DOUBLE_EQ(rows.FieldByName(QStringLiteral("BISSALDO")).asFloat(), 32);
    const QString text = print(QStringLiteral("KTAP_Kontoauszug.rtm"), rows);
    // The gap between label and amount depends on the page layout, so any run of white space is
    // accepted, and decimals may follow the number.
    static const QRegularExpression start(QStringLiteral("Saldo am Anfang\\s+25"));
    static const QRegularExpression end(QStringLiteral("Saldo am Ende\\s+32"));
    EXPECT_TRUE(text.contains(start)) << text.toStdString();
    EXPECT_TRUE(text.contains(end)) << text.toStdString();
}

KH_INSTANTIATE_DB_TEST(StockTemplates);

} // namespace
