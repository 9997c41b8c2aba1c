// The shipped collective-invoice templates render to PDF and show what they
// are for: the lines under "LS <note> vom <date>", one line per note, the
// deposit invoice's lines.
#include "core/report/Report.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::report;

namespace {

// The "-layout" switch keeps words of one printed row on one text line, so a phrase such as "LS 12
// vom 01.03.2024" can be searched whole; "-" sends the text to standard output. If the tool cannot
// start, the result is an empty string and the first positive check in the test fails.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pipelines hold pointers to the data sources beside them, so a Sources object must stay in
// place and outlive the report it is bound to.
struct Sources
{
    MemoryDataSource kopf{{"BE_NUMMER", "BE_DATUM", "BE_ADRESSNR", "BE_NAME1", "BE_NAME2", "BE_STRASSE", "BE_PLZ", "BE_ORT",
                           "BE_NETTO", "BE_BRUTTO"},
                          {{5000, QDate(2024, 3, 31), 10001, "Obsthof Meier", "", "Weg 1", "12345", "Berg", 37.5, 40.13}}};
    // Note 12 has two lines, 5.00 + 7.50 = 12.50, and note 13 has one, which gives the templates
    // something to group and to sum.
    MemoryDataSource pos{{"BP_POSNR", "BP_BEZEICHNUNG", "BP_KART_ANZAHL", "BP_MENGE", "BP_EINZELPREIS", "BP_NETTO",
                          "BP_URBELEG", "BP_URDATUM", "BP_POSART"},
                         {{5, "Äpfel", 2, 2, 2.5, 5.0, 12, QDate(2024, 3, 1), "A"},
                          {10, "Birnen", 3, 3, 2.5, 7.5, 12, QDate(2024, 3, 1), "A"},
                          {15, "Kiste", 4, 4, 1.5, 6.0, 13, QDate(2024, 3, 3), "P"}}};
    MemoryDataSource pf{{"BP_BEZEICHNUNG", "BP_KART_ANZAHL", "BP_EINZELPREIS", "BP_NETTO"}, {{"Kiste", 4, 1.5, 6.0}}};
    MemoryDataSource firma{{"PA_FIRMENNAME1"}, {{"Kistenhof GmbH"}}};
    Pipeline pBeleg{"BDEP_Beleg"}, pPos{"BDEP_BelegPos"}, pPf{"BDEP_BelegPosPF"}, pFirma{"BDEP_Firma"};
    Sources()
    {
        pBeleg.setSource(&kopf);
        pPos.setSource(&pos);
        pPf.setSource(&pf);
        pFirma.setSource(&firma);
    }
    void bind(Report& r)
    {
        for (Pipeline* p : {&pBeleg, &pPos, &pPf, &pFirma})
            r.Pipelines.add(p);
        r.MainPipeline = "BDEP_Beleg";
    }
};

QString render(const QString& name)
{
    // The directory removes itself at the end of the function; the PDF text is read in the return
    // statement, before that happens. Sources stands before Report so that the report is destroyed
    // first.
    QTemporaryDir dir;
    Sources s;
    Report r;
    r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + name);
    s.bind(r);
    r.DeviceType = DevicePdf;
    r.TextFileName = dir.filePath("out.pdf");
    r.Print();
    return pdfText(r.TextFileName);
}

TEST(CollectiveTemplates, EachRendersWhatItIsFor)
{
    const QString gesamt = render("VKGesamtdruck.rtm");
    EXPECT_TRUE(gesamt.contains("Sammelrechnung")) << gesamt.toStdString();
    EXPECT_TRUE(gesamt.contains("LS 12 vom 01.03.2024")) << gesamt.toStdString();
    EXPECT_TRUE(gesamt.contains("LS 13 vom 03.03.2024"));
    EXPECT_TRUE(gesamt.contains("Birnen"));
    EXPECT_TRUE(gesamt.contains("40,13"));

    const QString kopf = render("VKKopfpositionen.rtm");
    EXPECT_TRUE(kopf.contains("LS 12 vom 01.03.2024")) << kopf.toStdString();
    // The sum of note 12, 5.00 + 7.50, printed with a decimal comma. An article name such as
    // "Birnen" must be absent because this template prints notes and not their lines.
    EXPECT_TRUE(kopf.contains("12,50"));
    EXPECT_FALSE(kopf.contains("Birnen"));

    const QString pfand = render("VKPfandrechnung.rtm");
    EXPECT_TRUE(pfand.contains("Pfandrechnung")) << pfand.toStdString();
    EXPECT_TRUE(pfand.contains("Kiste"));
    EXPECT_TRUE(pfand.contains("Kistenhof GmbH"));
}

} // namespace
