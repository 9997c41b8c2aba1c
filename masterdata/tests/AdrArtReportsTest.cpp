// The shipped templates of the address-article windows and the stock list,
// printed to PDF on both engines from the datasets the windows bind: each
// master row with its own detail rows below it, company, date and page count.
#include "masterdata/TDMADRART.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kh;

namespace {

// Prints report templates to PDF and checks the text that pdftotext reads back from them. SetUp
// fills the tables and opens the company row, which stays open for the whole test because each
// print binds it. A test opens its master and detail datasets, hands them to drucken() and checks
// the returned text, using inReihenfolge() where the order of the entries matters.
class AdrArtReports : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("HAUPTARTIKEL"),
                                      QStringLiteral("ADRARTIKEL"), QStringLiteral("ARTIKEL"), QStringLiteral("PARTIE"),
                                      QStringLiteral("PARAMETER")});
        db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES ('Obsthof Lindenhain')"));
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT) VALUES (10001, 'Meier', 'Celle'), "
                                 "(10002, 'Huber', 'Uelzen')"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Obstbau Sommer')"));
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES "
                                 "('A1', 'Elstar Äpfel'), ('B2', 'Williams Birnen')"));
        // Huber's rows go in as B2 and then A1, while the customer report must print H-201 (A1)
        // before H-200 (B2). Insertion order alone would fail that check.
        db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_ARTIKEL, AA_PREIS, "
                                 "AA_VKMENGE, AA_LDATUM) VALUES "
                                 "('K', 'A', 10001, 'A1', 'M-100', 1.25, 1500, '2024-05-03'), "
                                 "('K', 'A', 10002, 'B2', 'H-200', 2.5, 40, NULL), "
                                 "('K', 'A', 10002, 'A1', 'H-201', 1.3, 12, NULL), "
                                 "('L', 'A', 70001, 'B2', 'S-9', 0.95, 0, NULL)"));
        firma = std::make_unique<kh::db::Query>(db(), QStringLiteral("SELECT * FROM PARAMETER"));
        firma->Open();
        firmaQuelle = std::make_unique<report::DataSetSource>(*firma);
    }
    void TearDown() override
    {
        // The source was built on *firma, so it goes first, and both go before the base TearDown.
        firmaQuelle.reset();
        firma.reset();
        DbEngineTest::TearDown();
    }
    // Prints the template with the main data and one detail pipeline; the PDF's text.
    QString drucken(const QString& vorlage, kh::db::DataSet& haupt, const QString& detailName, kh::db::DataSet& detail)
    {
        // Sources, pipelines and report are locals, and the report is declared after the pipelines
        // it points to. Destruction runs in reverse, so the report is gone before they are.
        report::DataSetSource hauptQuelle(haupt), detailQuelle(detail);
        report::Pipeline pHaupt(QStringLiteral("BDEPDaten")), pDetail(detailName), pFirma(QStringLiteral("BDEPFirma"));
        pHaupt.setSource(&hauptQuelle);
        pDetail.setSource(&detailQuelle);
        pDetail.setVisible(true);
        pFirma.setSource(firmaQuelle.get());
        report::Report r;
        // KH_SOURCE_DIR has to be a string literal from the build, because it is joined with the
        // next literal at compile time.
        r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + vorlage);
        r.Pipelines.add(&pHaupt);
        r.Pipelines.add(&pDetail);
        r.Pipelines.add(&pFirma);
        r.DeviceType = report::DevicePdf;
        r.TextFileName = dir.filePath(QStringLiteral("out.pdf"));
        // A fixed clock makes the printed date predictable: 07.06.2024 in the checks.
        r.Now = QDateTime(QDate(2024, 6, 7), QTime(8, 0));
        r.Print();
        QProcess tool;
        // Needs pdftotext on the path. "-layout" keeps the columns of a row on one line and "-"
        // writes to standard output. If the tool can't start, the wait returns false and the test
        // fails.
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.TextFileName, QStringLiteral("-")});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    static void inReihenfolge(const QString& text, const QStringList& teile)
    {
        // Each search starts one character after the start of the previous hit, so a text listed
        // twice must also occur twice. A missing text yields -1, which fails against the first pos
        // of -1 too; pos then stays put, so the remaining texts are still checked.
        qsizetype pos = -1;
        for (const QString& t : teile) {
            const qsizetype neu = text.indexOf(t, pos + 1);
            EXPECT_GT(neu, pos) << t.toStdString() << " out of order in\n" << text.toStdString();
            if (neu > pos)
                pos = neu;
        }
    }
    QTemporaryDir dir;
    std::unique_ptr<kh::db::Query> firma;
    std::unique_ptr<report::DataSetSource> firmaQuelle;
};

TEST_P(AdrArtReports, AddressSideListsEachCustomerWithItsArticles)
{
    TDMADRART dm(db());
    dm.Tb_Hauptartikel.Open();
    dm.Tb_Kunden.Open();
    dm.Tb_AdrArtKD.Open();
    const QString text = drucken(QStringLiteral("KDA_Adress-Artikel-Kunden.rtm"), dm.Tb_Kunden, QStringLiteral("BDEPAdrArt"),
                                 dm.Tb_AdrArtKD);
    EXPECT_TRUE(text.contains(QStringLiteral("Obsthof Lindenhain"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("07.06.2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
    // 1.25 prints as 1,25, 2024-05-03 as 03.05.2024 and 1500 as 1.500,00. The dot doesn't match a
    // line break, so price, date and quantity must stand on one line.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("A1\\s+Elstar Äpfel\\s+M-100\\s+1,25.*03\\.05\\.2024.*1\\.500,00"))))
        << text.toStdString();
    // Meier's one article, then Huber with his two (index order: article number).
    inReihenfolge(text, {"10001", "Meier", "M-100", "10002", "Huber", "H-201", "H-200", "2 Kunden"});
    // Exactly one hit: Meier's article must not be repeated under Huber.
    EXPECT_EQ(text.count(QStringLiteral("M-100")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("S-9")));

    dm.Tb_Lieferanten.Open();
    dm.Tb_AdrArtLF.Open();
    const QString lf = drucken(QStringLiteral("LFA_Adress-Artikel-Lieferanten.rtm"), dm.Tb_Lieferanten,
                               QStringLiteral("BDEPAdrArt"), dm.Tb_AdrArtLF);
    inReihenfolge(lf, {"Adress-Artikel-Lieferanten", "70001", "Obstbau Sommer", "B2", "Williams Birnen", "S-9",
                       "0,95"});
    EXPECT_FALSE(lf.contains(QStringLiteral("M-100")));
}

TEST_P(AdrArtReports, ArticleSideListsEachArticleWithItsPartners)
{
    TDMADRART dm(db());
    // The explicit list type turns each address into a DataSet pointer, so the tables can be
    // opened in one loop, masters before the two relation tables.
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{&dm.Tb_Kunden, &dm.Tb_Lieferanten, &dm.Tb_Artikel,
                                                                       &dm.Tb_ArtAdrKD, &dm.Tb_ArtAdrLF})
        ds->Open();
    const QString kd = drucken(QStringLiteral("KDA_Artikel-Adress-Kunden.rtm"), dm.Tb_Artikel, QStringLiteral("BDEPArtAdr"),
                               dm.Tb_ArtAdrKD);
    inReihenfolge(kd, {"Artikel-Adress-Kunden", "A1", "Elstar Äpfel", "10001", "Meier", "M-100", "10002", "Huber", "H-201",
                       "B2", "Williams Birnen", "10002", "Huber", "H-200", "2 Artikel"});
    const QString lf = drucken(QStringLiteral("LFA_Artikel-Adress-Lieferanten.rtm"), dm.Tb_Artikel, QStringLiteral("BDEPArtAdr"),
                               dm.Tb_ArtAdrLF);
    // A1 has no supplier and is still printed, directly followed by B2 with its one supplier.
    inReihenfolge(lf, {"Artikel-Adress-Lieferanten", "A1", "B2", "70001", "Obstbau Sommer", "S-9"});
    EXPECT_FALSE(lf.contains(QStringLiteral("Meier")));
}

TEST_P(AdrArtReports, StockListPrintsTheLotsUnderTheirArticle)
{
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_VKPREIS) VALUES "
                             "('A1', 'Elstar Äpfel', 1234.5, 1.99), ('B2', 'Williams Birnen', -3, 2.49)"));
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKDATUM, PA_BESTAND, PA_LIEFER) VALUES "
                             "(501, 'A1', '2024-05-02', 800, 70001), (502, 'A1', '2024-05-09', 434.5, 70001), "
                             "(610, 'B2', '2024-05-10', -3, 70001)"));
    kh::db::Table ar(db(), QStringLiteral("ARTIKEL"));
    ar.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    kh::db::Table pa(db(), QStringLiteral("PARTIE"));
    pa.setIndexName(QStringLiteral("PA_ARTIKEL"));
    // Links the lots to the current article: PA_ARTIKEL must equal AR_ARTIKELNUMMER. The
    // PA_ARTIKEL index is set first, and ar is declared before pa, so the master outlives its
    // detail.
    pa.setMasterSource(&ar, QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("PA_ARTIKEL"));
    ar.Open();
    pa.Open();
    const QString text = drucken(QStringLiteral("BSDE_Bestandsliste.rtm"), ar, QStringLiteral("BDEPPartie"), pa);
    EXPECT_TRUE(text.contains(QStringLiteral("Obsthof Lindenhain")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("A1\\s+Elstar Äpfel\\s+1\\.234,50")))) << text.toStdString();
    // The first -3,00 after B2 is the article's own stock, since lot 610 comes after it. For A1
    // the lots add up to the stock: 800 + 434.5 = 1234.5.
    inReihenfolge(text, {"Bestandsliste", "A1", "501", "02.05.2024", "800,00", "502", "434,50", "B2", "-3,00", "610",
                         "10.05.2024", "2 Artikel", "Seite 1 von 1"});
}

// TEST_P only registers a pattern; without an instantiation none of the tests above would run.
KH_INSTANTIATE_DB_TEST(AdrArtReports);

} // namespace
