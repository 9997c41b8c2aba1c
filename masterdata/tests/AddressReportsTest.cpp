// The shipped customer and supplier print templates, each printed to PDF
// from rows laid out as the tables' columns and read back with pdftotext:
// company, date, title, the rows, "Seite N von M"; the sheet one address only.
#include "core/report/Report.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace kh::report;

namespace {

// One template with its data. felder and zeilen feed the data source, every text in erwartet must
// turn up in the PDF, and no text in nicht may.
struct Fall
{
    const char* datei;
    // Names both the data pipeline and the report's MainPipeline, so the two always agree.
    const char* pipeline;
    QStringList felder;
    QList<QVariantList> zeilen;
    QStringList erwartet;
    // The defaults here and below let a case that prints all its rows end after erwartet.
    QStringList nicht = {};
    // True limits the data pipeline to the record the source stands on.
    bool aktuell = false;
};

// Generates the report, writes it to pfad and returns what pdftotext extracts. "-layout" keeps the
// printed arrangement, and the final "-" sends the text to standard output instead of a file.
QString pdfText(Report& r, const QString& pfad)
{
    writeReportPdf(r.Generate(), pfad);
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pfad, QStringLiteral("-")});
    // A tool that does not finish within 30 seconds yields an empty text, so the expected strings
    // are reported as absent and the test does not hang.
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(AddressReports, EachTemplatePrintsItsRows)
{
    const QStringList kd{"KD_NUMMER", "KD_SUCHNAME", "KD_NAME1", "KD_NAME2", "KD_STRASSE", "KD_PLZ", "KD_ORT",
                         "KD_TELEFON", "KD_EMAIL", "KD_RABATT"};
    // The values stand in the order of the names in kd; a row has to keep the same ten places.
    const QList<QVariantList> kunden{{10002, "ABEL", "Abel Obst", "", "Marktweg 1", "90402", "Nürnberg", "0911-1",
                                      "abel@example.org", 2.5},
                                     {10005, "MUELLER", "Gemüse Müller", "Inh. Frank", "Hafenstr. 9", "20457", "Hamburg",
                                      "040-7", "", 0}};
    const QStringList li{"LI_NUMMER", "LI_SUCHNAME", "LI_NAME1", "LI_STRASSE", "LI_PLZ", "LI_ORT", "LI_TELEFON", "LI_EMAIL"};
    const QList<QVariantList> lieferanten{{70001, "HOF", "Obsthof Berg", "Am Hang 3", "88045", "Friedrichshafen", "07541-2", ""},
                                          {70002, "GARTEN", "Gärtnerei Sonne", "Feldweg 2", "04109", "Leipzig", "", "x@y.de"}};
    const QStringList aa{"AA_HARTNR", "BEZEICHNUNG", "AA_PREIS", "AA_LDATUM", "AA_LMENGE", "AA_LPREIS", "AA_VKMENGE",
                         "AA_VKWERT", "AA_EKMENGE", "AA_EKWERT", "AA_VORJAHR", "AA_BESTAND"};
    // Serves the article and the deposit templates alike. The deposit cases look for the crate's
    // name and its AA_BESTAND of 17.
    const QList<QVariantList> artikel{{"APF01", "Äpfel Elstar", 1.25, QDate(2026, 3, 2), 40, 1.2, 120, 150, 30, 36, 0, 0},
                                      {"4", "Euro-Kiste", 3.5, QDate(2026, 3, 4), 10, 3.5, 12, 42, 7, 24.5, 5, 17}};
    QStringList um{"AD_NR", "AD_JAHR"};
    for (int i = 1; i <= 12; ++i)
        um << QStringLiteral("AD_U%1").arg(i);
    // Month i gets 1000 * i, so every month has its own amount: AD_U5 prints as 5.000,00 and
    // AD_U12 as 12.000,00, the figures the turnover cases look for.
    QVariantList um1{10005, 2025};
    for (int i = 1; i <= 12; ++i)
        um1 << 1000.0 * i;
    const QStringList no{"NO_ART", "NO_BETREFF", "NO_TERMINDAT", "NO_USER", "NO_AENDAT"};
    // The second note has no AA date but a null NO_TERMINDAT, so the note templates also print a
    // row with an empty date.
    const QList<QVariantList> notizen{{"T", "Liefertermin Frühgemüse", QDate(2026, 5, 1), "MEIER", QDate(2026, 4, 2)},
                                      {"D", "Vertrag.pdf", QVariant(), "MEIER", QDate(2026, 4, 3)}};
    const QStringList la{"LA_ID", "LA_SUCHNAME", "LA_NAME1", "LA_STRASSE", "LA_PLZ", "LA_ORT", "LA_TEL"};
    const QList<QVariantList> lieferadr{{1, "LAGER", "Müller Lager Süd", "Ringstr. 4", "20459", "Hamburg", "040-8"}};

    // Expected figures are written as German print text: 1.25 in the data is sought as "1,25" and
    // 150 as "150,00".
    const Fall faelle[] = {
        {"KDPB_Kundenliste.rtm", "Kunden", kd, kunden, {"Kundenliste", "10002", "Abel Obst", "Gemüse Müller", "Hamburg", "2 Kunden"}},
        {"KDPB_Kundenblatt.rtm", "Kunden", kd, kunden, {"Kundenblatt", "10005", "Gemüse Müller", "Hafenstr. 9"}, {"Abel Obst"}, true},
        {"KDPB_KundenPfand.rtm", "Kunden", aa, artikel, {"KundenPfand", "Euro-Kiste", "17", "2 Pfandkonten"}},
        {"KDPB_KundenArtikel.rtm", "Kunden", aa, artikel, {"KundenArtikel", "Äpfel Elstar", "1,25", "150,00"}},
        {"KDPB_Lieferadresse.rtm", "Kunden", la, lieferadr, {"Lieferadresse", "Müller Lager Süd", "Ringstr. 4"}},
        {"KDPB_Kundenumsatz.rtm", "Kunden", um, {um1}, {"Kundenumsatz", "2025", "Dezember", "12.000,00"}},
        {"KDPB_Kundennotizen.rtm", "Kunden", no, notizen, {"Kundennotizen", "Liefertermin Frühgemüse", "01.05.2026", "Vertrag.pdf"}},
        {"LIPB_Lieferantenliste.rtm", "Lieferanten", li, lieferanten, {"Lieferantenliste", "Obsthof Berg", "Gärtnerei Sonne", "Leipzig"}},
        {"LIPB_Lieferantenblatt.rtm", "Lieferanten", li, lieferanten, {"Lieferantenblatt", "70001", "Obsthof Berg"}, {"Gärtnerei Sonne"}, true},
        {"LIPB_LieferantenArtikel.rtm", "Lieferanten", aa, artikel, {"LieferantenArtikel", "Äpfel Elstar", "36,00"}},
        {"LIPB_LieferantenPfand.rtm", "Lieferanten", aa, artikel, {"LieferantenPfand", "Euro-Kiste", "17"}},
        {"LIPB_Lieferantenumsatz.rtm", "Lieferanten", um, {um1}, {"Lieferantenumsatz", "2025", "5.000,00"}},
        {"LIPB_Lieferantennotizen.rtm", "Lieferanten", no, notizen, {"Lieferantennotizen", "Vertrag.pdf"}},
    };

    // All cases write the same out.pdf in this directory, one after the other; the directory goes
    // when the test ends.
    QTemporaryDir tmp;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        // Sources and pipelines are handed on by pointer, so they are declared before the Report
        // and outlive it: locals are destroyed in reverse order.
        MemoryDataSource daten(f.felder, f.zeilen);
        MemoryDataSource firma({QStringLiteral("PA_FIRMENNAME1")}, {{QStringLiteral("Kistenhof Großmarkt GmbH")}});
        Pipeline pDaten{QString::fromLatin1(f.pipeline)};
        Pipeline pFirma{QStringLiteral("BDEPFirma")};
        pDaten.setSource(&daten);
        pFirma.setSource(&firma);
        if (f.aktuell) {
            // The sheet prints the record the window stands on.
            daten.first();
            // The customer sheet moves on to the second record, 10005, while the supplier sheet
            // stays on the first, 70001. In both cases nicht holds the name from the other record,
            // which would show up if the range were ignored.
            if (f.pipeline == QLatin1String("Kunden"))
                daten.next();
            pDaten.setRange(PipelineRange::CurrentRecord);
        }
        Report r;
        r.MainPipeline = QString::fromLatin1(f.pipeline);
        r.Pipelines.add(&pDaten);
        r.Pipelines.add(&pFirma);
        // A fixed clock makes the printed date 07.04.2026 on whatever day the test runs.
        r.Now = QDateTime(QDate(2026, 4, 7), QTime(9, 0));
        // A template that cannot be loaded ends the whole test here, so the cases after it are not
        // tried.
        ASSERT_NO_THROW(r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + QString::fromLatin1(f.datei)));
        const QString text = pdfText(r, tmp.filePath(QStringLiteral("out.pdf")));
        // Company name, date and page count are expected of every template, so they are added here
        // and not repeated in each case.
        for (const QString& e : f.erwartet + QStringList{"Kistenhof Großmarkt GmbH", "07.04.2026", "Seite 1 von 1"})
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        for (const QString& e : f.nicht)
            EXPECT_FALSE(text.contains(e)) << e.toStdString();
    }
}
