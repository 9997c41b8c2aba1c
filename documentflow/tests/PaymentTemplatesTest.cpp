// The shipped dunning letter and account statement, printed to PDF from rows
// laid out as the document, customer, supplier and payment columns and read
// back with pdftotext.
#include "core/report/Report.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kh::report;

namespace {

// Writes the report to pfad and returns the text that pdftotext extracts from it. If the tool
// cannot be started or takes longer than 30 seconds the result is empty, so the checks for
// expected text fail instead of being skipped. A check that some text is absent would pass on an
// empty result, so it needs a positive check beside it.
QString pdfText(Report& r, const QString& pfad)
{
    writeReportPdf(r.Generate(), pfad);
    QProcess tool;
    // The layout option keeps the cells of a printed row on one line, which the row patterns in
    // the tests depend on. The final dash sends the text to standard output.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pfad, QStringLiteral("-")});
    if (!tool.waitForFinished(30000))
        return {};
    // The PDF text joins "ff", "fi" and "fl" into ligatures.
    return QString::fromUtf8(tool.readAllStandardOutput())
        .replace(QChar(0xFB00), QStringLiteral("ff"))
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"));
}

// The order is binding: offenePosten fills its rows by position, and the account statement test
// blanks BE_NAME1 by its index 5.
const QStringList belegFelder{"BE_KENNZEICHEN", "BE_BELEGART", "BE_NUMMER", "BE_DATUM", "BE_ADRESSNR", "BE_NAME1",
                              "BE_FALLDAT", "BE_BRUTTO", "BE_ZAHLBETRAG", "BE_SKBETRAG", "BE_OP"};
// The open amounts add up to 40.00 + 1250.50 - 20.00 = 1270.50, the sum both tests look for. The
// credit note has a positive gross and a negative open amount, so it lowers the sum.
const QList<QVariantList> offenePosten{
    {"V", "R", 4711, QDate(2026, 3, 2), 10001, "Gemüse Müller", QDate(2026, 3, 16), 100.0, 60.0, 0.0, 40.0},
    {"V", "R", 4712, QDate(2026, 3, 9), 10001, "Gemüse Müller", QDate(2026, 3, 23), 1250.5, 0.0, 0.0, 1250.5},
    {"V", "G", 4713, QDate(2026, 3, 10), 10001, "Gemüse Müller", QDate(2026, 3, 10), 20.0, 0.0, 0.0, -20.0},
};
const QStringList kundenFelder{"KD_NUMMER", "KD_NAME1", "KD_NAME2", "KD_STRASSE", "KD_PLZ", "KD_ORT", "KD_MAHN",
                               "KD_MAHNLAST", "KD_MAHNSTUFE"};

} // namespace

TEST(PaymentTemplates, DunningLetterListsTheItemsWithFeePeriodAndLevel)
{
    // Sources, pipelines and report are linked by address. Declared in this order they are
    // destroyed in reverse, so nothing is released while something built on it still exists.
    MemoryDataSource liste(belegFelder, offenePosten);
    MemoryDataSource kunde(kundenFelder, {{10001, "Gemüse Müller", "Inh. Frank", "Hafenstr. 9", "20457", "Hamburg",
                                           false, QDate(2026, 2, 1), 2}});
    // The value row holds texts, as the dunning window builds it.
    MemoryDataSource werte({"Mahngebuehr", "Zahlfrist"}, {{"    5.00", "      14"}});
    MemoryDataSource firma({"PA_FIRMENNAME1"}, {{"Kistenhof Großmarkt GmbH"}});
    Pipeline pListe{"BDEPDaten"}, pKunde{"BDEPKunden"}, pWerte{"BDEPWerte"}, pFirma{"BDEPFirma"};
    pListe.setSource(&liste);
    pKunde.setSource(&kunde);
    // The range set next covers just the current record, so the source has to stand on the
    // customer first.
    kunde.first();
    pKunde.setRange(PipelineRange::CurrentRecord);
    pWerte.setSource(&werte);
    pFirma.setSource(&firma);
    Report r;
    for (Pipeline* p : {&pListe, &pKunde, &pWerte, &pFirma})
        r.Pipelines.add(p);
    // A fixed clock makes the printed date predictable: the letter must show 07.04.2026.
    r.Now = QDateTime(QDate(2026, 4, 7), QTime(9, 0));
    ASSERT_NO_THROW(r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/ZAMAMahnung.rtm")));
    // The directory and the PDF in it are removed when the test ends.
    QTemporaryDir tmp;
    const QString text = pdfText(r, tmp.filePath(QStringLiteral("m.pdf")));
    for (const char* e : {"Kistenhof Großmarkt GmbH", "07.04.2026", "Gemüse Müller", "Hafenstr. 9", "20457 Hamburg",
                          "10001", "Mahnung", "01.02.2026", "Seite 1 von 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
    // Each item with its dates and amounts; the open sum; the value columns read as numbers.
    for (const char* re : {"4711\\s+02\\.03\\.2026\\s+16\\.03\\.2026\\s+100,00\\s+60,00\\s+40,00",
                           "4712\\s+09\\.03\\.2026\\s+23\\.03\\.2026\\s+1\\.250,50\\s+0,00\\s+1\\.250,50",
                           "4713.*\\s20,00\\s+0,00\\s+-20,00", "offener Betrag\\s+1\\.270,50", "Mahngebühr\\s+5,00",
                           "innerhalb von 14 Tagen", "Mahnstufe\\s+2"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(re)))) << re << "\n" << text.toStdString();
}

TEST(PaymentTemplates, AccountStatementShowsTheAddressOfEitherSideAndPaymentsUnderTheirItem)
{
    const QStringList zaFelder{"ZA_ART", "ZA_TYP", "ZA_ADRESSNR", "ZA_BELEG", "ZA_DATUM", "ZA_ZAHLBETRAG", "ZA_SKBETRAG",
                               "ZA_TEXT"};
    // The first payment belongs to the open item 4711. The second one names document 4700, which
    // is not among the items, and so must not be printed.
    MemoryDataSource zahlungen(zaFelder, {{"K", "R", 10001, 4711, QDate(2026, 3, 20), 60.0, 0.0, "BN:4711/AN:10001"},
                                          {"K", "R", 10001, 4700, QDate(2026, 1, 5), 99.0, 1.0, "BN:4700/AN:10001"}});
    MemoryDataSource firma({"PA_FIRMENNAME1"}, {{"Kistenhof Großmarkt GmbH"}});
    MemoryDataSource kunde(kundenFelder, {{10001, "Gemüse Müller", "", "Hafenstr. 9", "20457", "Hamburg", false, QDate(), 0}});
    MemoryDataSource lieferant({"LI_NUMMER", "LI_NAME1", "LI_NAME2", "LI_STRASSE", "LI_PLZ", "LI_ORT"},
                               {{70001, "Obsthof Berg", "", "Am Hang 3", "88045", "Friedrichshafen"}});
    // One side of the statement: the pipeline name for the address, its source, which is not
    // owned, the name that must appear and the name of the other side that must not.
    struct Fall { const char* name; MemoryDataSource* adresse; const char* erwartet; const char* fremd; };
    const Fall faelle[] = {{"BDEPKunden", &kunde, "Gemüse Müller", "Obsthof Berg"},
                           {"BDEPLieferant", &lieferant, "Obsthof Berg", "Gemüse Müller"}};
    QTemporaryDir tmp;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // A copy, because the rows are changed below and the shared list must stay as it is for
        // the next case.
        QList<QVariantList> posten = offenePosten;
        for (QVariantList& z : posten)
            z[5] = QString();  // the names must come from the address pipeline
        MemoryDataSource op(belegFelder, posten);
        // Each round offers a single address pipeline, named after the customer or the supplier
        // side, so the same template has to print whichever of the two it is given.
        Pipeline pOp{"BDEPDaten"}, pAdr{QString::fromLatin1(f.name)}, pZa{"BDEPZahlungen"}, pFirma{"BDEPFirma"};
        pOp.setSource(&op);
        f.adresse->first();
        pAdr.setSource(f.adresse);
        pAdr.setRange(PipelineRange::CurrentRecord);
        pZa.setSource(&zahlungen);
        pFirma.setSource(&firma);
        Report r;
        for (Pipeline* p : {&pOp, &pAdr, &pZa, &pFirma})
            r.Pipelines.add(p);
        // The same fixed time as in the dunning test, so the output does not depend on the day of
        // the run.
        r.Now = QDateTime(QDate(2026, 4, 7), QTime(9, 0));
        ASSERT_NO_THROW(r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/ZAKAKontoauszug.rtm")));
        // Both rounds write to the same file name; the text is read back before the next round
        // replaces the file.
        const QString text = pdfText(r, tmp.filePath(QStringLiteral("k.pdf")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.erwartet))) << text.toStdString();
        // Together with the check before it this shows that the name was taken from the pipeline
        // present, since the item rows no longer carry one.
        EXPECT_FALSE(text.contains(QString::fromUtf8(f.fremd))) << text.toStdString();
        // The payment of 4711 sits below its item, before 4712; the payment on a
        // document that is no longer open is not listed.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(
            "R\\s+4711\\s+02\\.03\\.2026\\s+16\\.03\\.2026\\s+100,00\\s+60,00\\s+0,00\\s+40,00\\s*\\n\\s*Zahlung\\s+20\\.03\\.2026\\s+BN:4711/AN:10001\\s+60,00\\s+0,00\\s*\\n\\s*R\\s+4712"))))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("BN:4700"))) << text.toStdString();
        // The sum covers the open amounts of the items alone; the payment rows printed between
        // them must not change it.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Summe offene Posten\\s+1\\.270,50")))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
    }
}
