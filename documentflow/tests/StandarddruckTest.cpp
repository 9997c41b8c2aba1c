// The document print dialog offscreen, its printers a recorder: printing
// delivery note 4711 on paper marks it once and archives it; the other
// outputs never mark or archive; rights; every kind finds its templates.
#include "documentflow/tests/DocumentPrintFixture.h"
#include "documents/tests/OptionString.h"

#include "documentflow/DocumentPrintSources.h"
#include "documentflow/PdfArchive.h"

#include "core/app/ErrorTags.h"
#include "core/db/MemTable.h"
#include "core/db/Table.h"
#include "core/report/Report.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace kh;
using kh::test::optionString;

namespace {

// Opens the print dialog for a document, calls its click handlers directly and reads back what a
// press left behind: recorded jobs, files in the archive and export directories, prompts, and the
// print columns of BELEG. Cases that call dialog() open or supply their document first, because
// the preset form, the recipient and the archive name are already fixed before a button is
// pressed. Hooks outside the fixture, such as the mail composer and the document sources, hold
// lambdas that capture locals by reference, so a case clears them before those locals end.
class Standarddruck : public test::DocumentPrintDbTest
{
protected:
    // A file that cannot be opened gives an empty array, so a comparison with expected content
    // fails instead of stopping the test.
    QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Three copies, copies on the second bin, then the printer button.
    void pressPrinter(TFrm_Standarddruck& d)
    {
        d.SE_Kopien->setValue(3);
        d.CB_KOPIE->setChecked(true);
        // Rows count from 0 while the recorded bins count from 1: row 1 shows up as bin 2 in the
        // jobs.
        d.LB_BIN->setCurrentRow(1);
        d.BB_StartClick();
    }
    // Looks the document up by number alone, which is enough while the number occurs once in
    // BELEG. Once a purchase document shares 4711 with a sales one, the query has to name
    // BE_KENNZEICHEN as well.
    int druckzahl(int nummer)
    {
        return value(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = ?"), {nummer}).toInt();
    }
    bool gedruckt(int nummer)
    {
        return value(QStringLiteral("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = ?"), {nummer}).toBool();
    }
};

TEST_P(Standarddruck, PrinterPressPrintsCopiesMarksOnceAndArchivesTheDeliveryNote)
{
    // The purchase case further down sets the same two options and still expects the deposit box
    // to be off, so these options alone do not decide that box.
    vkOptionen = optionString({14, 52});
    openSales(QStringLiteral("L"), 4711);
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("4711"));
    EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("VKLieferschein.rtm"));
    EXPECT_TRUE(d.CB_Pfand->isChecked());
    EXPECT_EQ(d.ST3->text(), QStringLiteral("PaperSize : 297 x 210"));
    // The copy panel starts disabled and is enabled once pressPrinter has raised the copy count
    // and ticked the copy box.
    EXPECT_FALSE(d.PN_KOPIE->isEnabled());

    pressPrinter(d);
    EXPECT_TRUE(d.PN_KOPIE->isEnabled());
    // The copy count includes the original: 3 means one original and two copies, not an original
    // plus three.
    ASSERT_EQ(jobs.size(), 3) << errors.join(u'\n').toStdString();
    QStringList names;
    QList<int> bins;
    for (const DruckJob& j : jobs) {
        names << j.documentName;
        bins << j.bin;
    }
    // The original goes out with an empty document name and the copies are numbered from 1, so the
    // printer queue can tell them apart.
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral(" 1.Kopie"), QStringLiteral(" 2.Kopie")}));
    EXPECT_EQ(bins, (QList<int>{1, 2, 2}));
    EXPECT_TRUE(gedruckt(4711));
    // The count goes up per press, not per sheet: the delivery note starts at 2, as the case for
    // the other outputs confirms, and three jobs in one press make it 3.
    EXPECT_EQ(druckzahl(4711), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT BE_DRUCKDATUM FROM BELEG WHERE BE_NUMMER = 4711")).toDate(), QDate(2026, 3, 5));
    // 4712 is the neighbouring document in the same table; it shows that the update reaches the
    // printed row only.
    EXPECT_FALSE(gedruckt(4712));

    const QString pdf = QDir(archiv).filePath(QStringLiteral("VL_4711.pdf"));
    // Three jobs leave one file, because a press is archived once and its copies are not archived
    // again.
    ASSERT_EQ(files(archiv), QStringList{QStringLiteral("VL_4711.pdf")});
    const QString info = pdfInfo(pdf);
    // The newline after the name keeps a longer title such as VL_4711_1 from matching. The author
    // entry sets an archived file apart from an exported PDF, which must not carry it.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+VL_4711\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+KISTENHOF2000\\n")))) << info.toStdString();
    const QString text = pdfText(pdf);
    // Two of the values can be recomputed: 493,8 at 2,50 gives 1.234,50, and 14 days after the
    // document date 02.03.2026 is 16.03.2026. The literals are UTF-8, hence fromUtf8 for the
    // umlauts.
    for (const char* e : {"Lieferschein", "Nr. 4711", "Obsthof Sonnenhang", "Äpfel Elstar", "1.234,50", "493,8",
                          "Euro-Kiste", "1.335,92", "zahlbar in 14 Tagen netto", "16.03.2026", "Seite 1 von 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
    // The deposit line prints once, from the deposit pipeline, while deposits print apart.
    EXPECT_EQ(text.count(QStringLiteral("Euro-Kiste")), 1) << text.toStdString();

    // A second press keeps the first print unchanged beside the new one.
    const QByteArray first = bytes(pdf);
    jobs.clear();
    d.SE_Kopien->setValue(1);
    d.BB_StartClick();
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_EQ(druckzahl(4711), 4);
    EXPECT_EQ(files(archiv), (QStringList{QStringLiteral("VL_4711.pdf"), QStringLiteral("VL_4711_1.pdf")}));
    // The older print gives up the plain name: the bytes read from VL_4711.pdf before the press
    // are now in VL_4711_1.pdf, and VL_4711.pdf is the new print.
    EXPECT_EQ(bytes(QDir(archiv).filePath(QStringLiteral("VL_4711_1.pdf"))), first);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(Standarddruck, AFailedArchiveWriteLeavesTheArchiveAndKeepsThePrintMarked)
{
    vkOptionen = optionString({52});
    openSales(QStringLiteral("L"), 4711);
    // An earlier print already occupies the archive name, so the failing write has something to
    // lose. Its text is compared byte for byte at the end.
    QFile old(QDir(archiv).filePath(QStringLiteral("VL_4711.pdf")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 the earlier print");
    old.close();
    // Keeps the real archivePdf and replaces only its writer, which leaves half a file on disk and
    // then throws, much as a full disk would. The local QFile is closed while the exception
    // unwinds, so the half file is not held open.
    services.archivieren = [this](const QString& name, const report::ReportDocument&) {
        return archivePdf(archiv, name, [](const QString& file) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write("%PDF-1.4 half");
            throw TaggedError(QStringLiteral("Datenträger voll"));
        });
    };
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("4711"));
    d.BB_StartClick();
    EXPECT_EQ(jobs.size(), 1);
    // The paper has already left the printer when archiving fails, so the mark and the count, 2
    // plus 1, have to stand.
    EXPECT_TRUE(gedruckt(4711));
    EXPECT_EQ(druckzahl(4711), 3);
    // The exact list also rules out a leftover of the half-written file under another name.
    EXPECT_EQ(files(archiv), QStringList{QStringLiteral("VL_4711.pdf")});
    EXPECT_EQ(bytes(QDir(archiv).filePath(QStringLiteral("VL_4711.pdf"))), QByteArray("%PDF-1.4 the earlier print"));
    ASSERT_EQ(errors.size(), 1);
    // The exception does not escape the click handler; it arrives once as a message with the
    // dialog's own prefix.
    EXPECT_EQ(errors.first(), QStringLiteral("SDD-(00) Datenträger voll"));
}

TEST_P(Standarddruck, OtherOutputsNeverMarkOrArchive)
{
    vkOptionen = optionString({14, 52});
    openSales(QStringLiteral("L"), 4711);
    int previews = 0;
    // The preview hook outlives this test and captures a local counter, so it has to be reset
    // before the function returns. Generating the report inside it proves that the preview gets a
    // document with pages.
    report::Report::screenPreview() = [&previews](report::Report& r) {
        EXPECT_FALSE(r.Generate().pages.isEmpty());
        ++previews;
    };
    QList<ReportMail> mails;
    mailComposer() = [&mails](const ReportMail& m) { mails << m; };
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("4711"));
    d.BB_BildschirmClick();
    d.BB_PDFClick();
    d.BB_TextClick();
    d.SB_MAILClick();
    // Both hooks are cleared before the checks, because a failing ASSERT returns at once and would
    // leave them pointing at dead locals.
    report::Report::screenPreview() = nullptr;
    mailComposer() = nullptr;

    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(previews, 1);
    // Four outputs ask for three rights: the preview asks for none, PDF and text both ask for 18,
    // and mail asks for 19.
    EXPECT_EQ(rightsAsked, (QList<int>{18, 18, 19}));
    // Mail attaches VL_4711.pdf from this same directory, so three outputs that need a file leave
    // two files.
    EXPECT_EQ(files(exports), (QStringList{QStringLiteral("VL_4711.TXT"), QStringLiteral("VL_4711.pdf")}));
    EXPECT_TRUE(files(archiv).isEmpty());
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_FALSE(gedruckt(4711));
    // 2 is the count the delivery note starts with, so nothing was added.
    EXPECT_EQ(druckzahl(4711), 2);
    const QString pdf = QDir(exports).filePath(QStringLiteral("VL_4711.pdf"));
    EXPECT_FALSE(pdfInfo(pdf).contains(QStringLiteral("KISTENHOF2000")));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Obsthof Sonnenhang")));

    // The text file: a printed line's texts in order from the left, one tab
    // between, Windows-1252, CR LF.
    const QByteArray txt = bytes(QDir(exports).filePath(QStringLiteral("VL_4711.TXT")));
    // C4 is the Windows-1252 byte for Ä, where UTF-8 would need two bytes. The hex escape ends
    // before the p, which is no hex digit.
    EXPECT_TRUE(txt.contains("1\t10\t493,8\tA1\t\xC4pfel Elstar\t500\t2,50\t1.234,50\r\n")) << txt.toStdString();
    EXPECT_TRUE(txt.contains("Lieferschein\r\n")) << txt.toStdString();
    // Two spaces in a row would mean that columns were padded instead of being separated by tabs.
    EXPECT_FALSE(txt.contains("  "));

    ASSERT_EQ(mails.size(), 1);
    const ReportMail& m = mails.first();
    EXPECT_EQ(m.subject, QStringLiteral("Unsere Rechnung vom :05.03.2026"));
    EXPECT_EQ(m.recipients, QStringList{QStringLiteral("einkauf@obsthof.example")});
    EXPECT_EQ(m.body, (QStringList{QStringLiteral("Sehr geehrte Damen und Herren"), QStringLiteral("Im Anhang senden wir Ihnen 4711"),
                                   QString(), QStringLiteral("Mit freundlichen Grüßen")}));
    EXPECT_EQ(m.attachments, QStringList{pdf});
    EXPECT_EQ(m.attachmentDirectory, exports);
    EXPECT_EQ(m.attachmentMask, QStringLiteral("*.*"));
}

TEST_P(Standarddruck, AnInvoiceIsMarkedButNeverArchived)
{
    vkOptionen = optionString({52});
    openSales(QStringLiteral("R"), 4712);
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("R"), QStringLiteral("4712"));
    EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("VKRechnung.rtm"));
    // Option 52 is on here as in the archiving cases, so it is the document kind that leaves the
    // archive name empty, and with an empty name the print below produces no archive file.
    EXPECT_TRUE(d.ArchivName.isEmpty());
    d.BB_StartClick();
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_TRUE(gedruckt(4712));
    EXPECT_FALSE(gedruckt(4711));
    EXPECT_TRUE(files(archiv).isEmpty());
}

TEST_P(Standarddruck, WithoutTheRightNoFileIsWritten)
{
    openSales(QStringLiteral("L"), 4711);
    rightsGranted = false;
    QList<ReportMail> mails;
    mailComposer() = [&mails](const ReportMail& m) { mails << m; };
    QStringList designed;
    services.designer = [&designed](report::Report&, const QString& path, const QString&) { designed << path; };
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("4711"));
    // Drops anything prompted while the dialog was being built, so that the four messages counted
    // below belong to the four presses.
    prompts.texts.clear();
    d.BB_PDFClick();
    d.BB_TextClick();
    d.SB_MAILClick();
    d.BB_DesignerClick();
    mailComposer() = nullptr;
    // The right is asked for on each press, in press order, and a refusal is not remembered: the
    // second request for 18 is made although the first was refused.
    EXPECT_EQ(rightsAsked, (QList<int>{18, 18, 19, 20}));
    EXPECT_EQ(prompts.texts, QStringList(4, QStringLiteral("Sie haben nicht genügend Rechte")));
    EXPECT_TRUE(files(exports).isEmpty());
    EXPECT_TRUE(mails.isEmpty());
    EXPECT_TRUE(designed.isEmpty());
}

TEST_P(Standarddruck, EachKindListsItsTemplatesAndPresetsItsPrintForm)
{
    // One row per direction and kind, with what the dialog must show straight after it is built.
    // An empty titel means that the designer opens with an empty caption.
    struct Fall
    {
        const char* richtung;
        const char* art;
        const char* vorlage;  // selected; "" when the kind has no print form
        QStringList liste;
        const char* titel;
    };
    const Fall faelle[] = {
        {"V", "N", "VKAngebot.rtm", {"VKAngebot.rtm"}, "VK-Angebot"},
        {"V", "F", "VKAuftrag.rtm", {"VKAngebot.rtm", "VKAuftrag.rtm"}, ""},
        {"V", "L", "VKLieferschein.rtm", {"VKLieferschein.rtm"}, "VK-Lieferschein"},
        {"V", "R", "VKRechnung.rtm", {"VKRechnung.rtm", "VKReklamation.rtm"}, "VK-Rechnung"},
        {"V", "G", "VKGutschrift.rtm", {"VKGutschrift.rtm"}, "VK-Gutschrift"},
        {"V", "K", "VKReklamation.rtm", {"VKReklamation.rtm"}, "VK-Reklamation"},
        {"E", "B", "EKBestellung.rtm", {"EKBestellung.rtm"}, "EK-Bestellung"},
        {"E", "L", "EKLieferschein.rtm", {"EKLieferschein.rtm"}, "EK-Lieferschein"},
        {"E", "R", "EKRechnung.rtm", {"EKRechnung.rtm"}, "EK-Rechnung"},
        {"E", "G", "EKGutschrift.rtm", {"EKGutschrift.rtm"}, "EK-Gutschrift"},
        {"E", "K", "", {"EKKReklamation.rtm"}, ""},
    };
    // The same sales delivery note stays open for all the rows; only the direction and kind handed
    // to the dialog change.
    openSales(QStringLiteral("L"), 4711);
    QStringList titles;
    services.designer = [&titles](report::Report&, const QString&, const QString& caption) { titles << caption; };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.richtung) + f.art);
        prompts.texts.clear();
        titles.clear();
        TFrm_Standarddruck& d = dialog(QString::fromLatin1(f.richtung), QString::fromLatin1(f.art), QStringLiteral("4711"));
        QStringList listed;
        for (int i = 0; i < d.LB_Formulare->count(); ++i)
            listed << d.LB_Formulare->item(i)->text();
        EXPECT_EQ(listed, f.liste);
        // Orders, kind F, search with the letter A: VKA*.rtm matches both VKAngebot.rtm and
        // VKAuftrag.rtm, and the preset then picks the second. For N and K the masks VKN*.rtm and
        // VKK*.rtm do not match the template expected in the list, so the mask alone does not fill
        // it.
        EXPECT_EQ(d.ReportMaske, QString::fromLatin1(f.richtung) == u"V" ? QStringLiteral("VK%1*.rtm").arg(f.art == QLatin1String("F") ? "A" : f.art)
                                                                          : QStringLiteral("EK%1*.rtm").arg(f.art));
        // Tests the first character, so "" selects the branch for a kind without a print form.
        // There the user is told once, the first row is selected instead, and printing stays
        // possible.
        if (*f.vorlage) {
            EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'|').toStdString();
            EXPECT_EQ(d.LB_Formulare->currentItem()->text(), QString::fromLatin1(f.vorlage));
        } else {
            EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Formular konnte nicht geladen werden - siehe Basisdaten !")});
            EXPECT_EQ(d.LB_Formulare->currentRow(), 0);
        }
        // currentRow() is -1 when nothing is selected; max turns that into the first entry, and
        // value() returns an empty string for an index outside the list.
        EXPECT_EQ(d.ReportLabel->text(), f.liste.value(std::max(0, d.LB_Formulare->currentRow())));
        EXPECT_TRUE(d.BB_Start->isEnabled());
        EXPECT_EQ(d.CB_Pfand->isEnabled(), QString::fromLatin1(f.richtung) == u"V");
        d.BB_DesignerClick();
        EXPECT_EQ(titles, QStringList{QString::fromUtf8(f.titel)});
        d.FormClose();
    }
}

TEST_P(Standarddruck, AnEmptyReportsDirectoryDisablesPrinting)
{
    // The templates must be gone before the dialog is built, because the list is expected to be
    // empty right afterwards.
    for (const QString& f : files(reports))
        QFile::remove(QDir(reports).filePath(f));
    openSales(QStringLiteral("L"), 4711);
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("4711"));
    EXPECT_EQ(d.LB_Formulare->count(), 0);
    // The label that otherwise names the template carries the message here. Unlike a kind without
    // a preset form, this leaves nothing to fall back on, so the start button is off.
    EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("keine Formulare gefunden"));
    EXPECT_FALSE(d.BB_Start->isEnabled());
}

TEST_P(Standarddruck, EveryShippedTemplateRendersTheDocument)
{
    openSales(QStringLiteral("L"), 4711);
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("4711"));
    // Walks the directory instead of a fixed list, so a template added there is covered without
    // touching this test.
    for (const QString& name : files(reports)) {
        SCOPED_TRACE(name.toStdString());
        // Loads the template into the dialog's own report, so it renders with the data the dialog
        // has bound. Purchase templates are filled from the sales delivery note as well.
        d.ppReport1.LoadFromFile(QDir(reports).filePath(name));
        const QString pdf = QDir(tempDir()).filePath(QStringLiteral("probe.pdf"));
        report::writeReportPdf(d.ppReport1.Generate(), pdf);
        const QString text = pdfText(pdf);
        for (const char* e : {"Kistenhof Großmarkt GmbH", "Nr. 4711", "02.03.2026", "Obsthof Sonnenhang", "Äpfel Elstar", "493,8",
                              "Seite 1 von 1"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
        // Complaint templates must not show the total and the others must show it; comparing the
        // two booleans checks both directions.
        const bool preise = !name.contains(QStringLiteral("Reklamation"));
        EXPECT_EQ(text.contains(QStringLiteral("1.335,92")), preise) << text.toStdString();
    }
}

TEST_P(Standarddruck, APurchaseDocumentBindsItsSupplierAndIsMarkedThroughItsModule)
{
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_EMAIL) VALUES (70001, 'Gärtnerei Sonne', 'info@sonne.example')"));
    // The purchase document takes number 4711 on purpose of the check: the sales side uses that
    // number too, so a mark written by number alone would hit the wrong row.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                             "BE_BRUTTO, BE_DRUCKZAHL) VALUES ('E', 'L', 4711, 70001, 'Gärtnerei Sonne', ?, 80, 0)"),
              {QDate(2026, 3, 2)});
    kh::db::Table kopf(db(), QStringLiteral("BELEG"));
    kh::db::Table lieferant(db(), QStringLiteral("LIEFER"));
    kopf.Open();
    lieferant.Open();
    ASSERT_TRUE(kopf.Locate(QStringLiteral("BE_KENNZEICHEN;BE_NUMMER"), {QStringLiteral("E"), 4711}));
    int rulesRun = 0;
    // Counts how often the table's post rules run. Marking must raise BE_DRUCKZAHL without running
    // them, so the counter has to stay at 0.
    kopf.BeforePost = [&rulesRun](kh::db::DataSet&) { ++rulesRun; };
    einkaufDruckQuelle() = [&] {
        BelegDruckDaten d;
        d.kopf = &kopf;
        d.partner = &lieferant;
        return d;
    };
    vkOptionen = optionString({14, 52});
    TFrm_Standarddruck& d = dialog(QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("4711"));
    EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("EKLieferschein.rtm"));
    EXPECT_EQ(d.Empfaenger, QStringLiteral("info@sonne.example"));
    EXPECT_FALSE(d.CB_Pfand->isChecked());
    EXPECT_FALSE(d.CB_Pfand->isEnabled());
    // A sales delivery note gets an archive name under the same options, a purchase one does not.
    EXPECT_TRUE(d.ArchivName.isEmpty());
    d.BB_StartClick();
    // The source captures the two local tables by reference and must be gone before they are
    // destroyed.
    einkaufDruckQuelle() = nullptr;
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_EQ(rulesRun, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_KENNZEICHEN = 'E'")).toInt(), 1);
    EXPECT_FALSE(gedruckt(4712));
    // No sales document may be marked, including the one that shares the number 4711.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_AUSGEDRUCKT = ?"), {true}).toInt(), 0);
    EXPECT_TRUE(files(archiv).isEmpty());
}

TEST_P(Standarddruck, AnOrderDocumentPrintsFromTheOrderModule)
{
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                             "BE_BRUTTO, BE_DRUCKZAHL, BE_MITARBEITER) VALUES ('V', 'F', 4720, 10001, 'Obsthof Sonnenhang', ?, 80, 0, 3)"),
              {QDate(2026, 3, 2)});
    // A delivery note is open in the sales module at the same time. The order must come from the
    // order source instead, and 4711 must stay unmarked.
    openSales(QStringLiteral("L"), 4711);
    kh::db::Table kopf(db(), QStringLiteral("BELEG"));
    kh::db::Table kunde(db(), QStringLiteral("KUNDEN"));
    kopf.Open();
    kunde.Open();
    ASSERT_TRUE(kopf.Locate(QStringLiteral("BE_NUMMER"), 4720));
    auftragDruckQuelle() = [&] {
        BelegDruckDaten d;
        d.kopf = &kopf;
        d.partner = &kunde;
        return d;
    };
    vkOptionen = optionString({14, 52});
    TFrm_Standarddruck& d = dialog(QStringLiteral("V"), QStringLiteral("F"), QStringLiteral("4720"));
    EXPECT_EQ(d.ReportLabel->text(), QStringLiteral("VKAuftrag.rtm"));
    EXPECT_EQ(d.Empfaenger, QStringLiteral("einkauf@obsthof.example"));
    EXPECT_FALSE(d.CB_Pfand->isChecked());
    // Comes from BE_MITARBEITER of the inserted order, so the report reads the order's row.
    EXPECT_EQ(rep->Mitarbeiter, QStringLiteral("3"));
    d.BB_StartClick();
    auftragDruckQuelle() = nullptr;
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_EQ(druckzahl(4720), 1);
    EXPECT_FALSE(gedruckt(4711));
    EXPECT_TRUE(files(archiv).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(Standarddruck, TheEntryShowsTheOneDialogAndPrintsAnUnreadableNumberAsZero)
{
    openSales(QStringLiteral("L"), 4711);
    // The entry function takes only the header row, so the report module and the services reach it
    // through these globals.
    DMREPORT = rep.get();
    standarddruckServices() = services;
    // The header has no BE_NUMMER field, which is how the number becomes unreadable and is
    // expected as 0.
    kh::db::MemTable kopf;
    kopf.addField(QStringLiteral("BE_KENNZEICHEN"), kh::db::FieldType::String, 1);
    kopf.addField(QStringLiteral("BE_BELEGART"), kh::db::FieldType::String, 1);
    kopf.Open();
    kopf.Append();
    kopf.FieldByName(QStringLiteral("BE_KENNZEICHEN")).setValue(QStringLiteral("V"));
    kopf.FieldByName(QStringLiteral("BE_BELEGART")).setValue(QStringLiteral("L"));
    kopf.Post();
    QStringList seen;
    QList<const TFrm_Standarddruck*> instances;
    for (int i = 0; i < 2; ++i) {
        // Queued before the blocking call, so it runs inside the dialog's own event loop. Clicking
        // the cancel button is what lets StandarddruckDialog return.
        QTimer::singleShot(0, [&seen, &instances] {
            TFrm_Standarddruck* shown = standarddruckInstanz();
            instances << shown;
            // Joins number, last part of the output path and visibility, which gives 0|VL_0|1 for
            // a visible dialog.
            seen << shown->Nummer + QLatin1Char('|') + shown->AusgabeName.section(QLatin1Char('/'), -1)
                        + QLatin1Char('|') + QString::number(shown->isVisible());
            shown->BB_Abbruch->click();
        });
        StandarddruckDialog(kopf);
    }
    ASSERT_EQ(instances.size(), 2);
    // Both calls must show the same object, so the dialog is kept between calls and reused.
    EXPECT_EQ(instances[0], instances[1]);
    // The kept dialog outlives its calls and is freed first, while the services and the report
    // module it was given still exist.
    freeStandarddruck();
    standarddruckServices() = {};
    DMREPORT = nullptr;
    EXPECT_EQ(seen, QStringList(2, QStringLiteral("0|VL_0|1")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(Standarddruck);

} // namespace
