// The list print dialog, the preview and the template editor, offscreen.

#include "ReportFixtures.h"

#include "core/tests/app/ScriptedPrompts.h"

#include "core/report/TDMGLOBAL.h"
#include "core/ui/ReportEditor.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/Tfrm_MyMsg.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kh;
using namespace kh::report;
using namespace kh::report::test;

namespace {

// A tenant with REPORTS and EXPORT, the report globals and a dialog whose
// questions are answered by the test.
struct PrintDialogFixture
{
    // Members are initialised in the order they are declared, so `root` has to stay ahead of
    // `reports` and `exports`, whose paths are built from it.
    QTemporaryDir root;
    QString reports = root.filePath(QStringLiteral("REPORTS"));
    QString exports = root.filePath(QStringLiteral("EXPORT"));
    TDMGLOBAL dm;
    MemoryDataSource customers = customerRows();
    QStringList asked;
    QStringList errors;
    // Given to every question the dialog asks through `ask`. It is read at the time of the
    // question, so a test may change it after open().
    std::int16_t answer = MyMsgAnswerJa;
    QList<int> rightsAsked;
    bool rightsGranted = true;
    // uiServices() outlives the fixture, so the handler found there is kept here and put back by
    // the destructor.
    std::function<void(const QString&, const QString&)> previousError;

    // Every name in `templates` becomes a file with the same content, that of KDPB_Umsatz.rtm.
    // Only the names differ, which is enough for tests of the mask and the list. Both directories
    // must exist before the files are written.
    explicit PrintDialogFixture(const QStringList& templates = {QStringLiteral("KDPB_Umsatz.rtm")})
    {
        QDir().mkpath(reports);
        QDir().mkpath(exports);
        QFile source(fixturePath(QStringLiteral("KDPB_Umsatz.rtm")));
        source.open(QIODevice::ReadOnly);
        const QByteArray xml = source.readAll();
        for (const QString& name : templates) {
            QFile f(reports + QLatin1Char('/') + name);
            f.open(QIODevice::WriteOnly);
            f.write(xml);
        }
        dm.reportDirectory = [this] { return reports; };
        dm.exportDirectory = [this] { return exports; };
        // Notes the number of each right asked for, in order, so a test can tell which right a
        // button checks as well as whether it obeys the answer.
        dm.checkRight = [this](int right) {
            rightsAsked << right;
            return rightsGranted;
        };
        dm.ReportGlobal.Now = fixedNow();
        previousError = uiServices().reportError;
        // This handler captures the fixture. Left in place after the fixture is gone, it would
        // write into a destroyed list, hence the destructor.
        uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
        // Keeps an output from opening its finished file on the desktop. The handler captures
        // nothing, so it can stay set after the fixture ends.
        Report::openDocument() = [](const QString&) {};
    }
    ~PrintDialogFixture() { uiServices().reportError = previousError; }

    // Builds the dialog and replaces its questions and its printer list before FormActivate()
    // runs, so that activation already meets the replacements and not the machine's real printers.
    // The dialog refers to the fixture's `dm` and `customers` and must be destroyed before the
    // fixture.
    std::unique_ptr<TFrm_Drucken> open(const QString& mask)
    {
        auto dialog = std::make_unique<TFrm_Drucken>(dm, &customers, mask, QStringLiteral("Kundenliste"));
        dialog->ask = [this](const QString& text, std::uint8_t, std::uint8_t) {
            asked << text;
            return answer;
        };
        dialog->installedPrinters = [] { return QStringList{QStringLiteral("Buero")}; };
        dialog->FormActivate();
        return dialog;
    }

    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper: the
    // calling test goes on with nothing selected. It also keeps first() from being called on an
    // empty list.
    static void select(TFrm_Drucken& d, const QString& name)
    {
        const auto items = d.LB_Formulare->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        d.LB_Formulare->setCurrentItem(items.first());
    }
};

// Returns the texts in the order the list shows them, so comparing the result checks the sorting
// too.
QStringList names(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST(TFrm_Drucken, ListsTemplatesByMaskWithoutRegardToCase)
{
    // Two of the three names fit the mask, one of them in other letter case; LIPB_Liste.rtm must
    // stay out.
    PrintDialogFixture f({QStringLiteral("KDPB_Umsatz.rtm"), QStringLiteral("kdpb_kurz.RTM"), QStringLiteral("LIPB_Liste.rtm")});
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    EXPECT_EQ(d->ST_Maske->text(), QStringLiteral("KDPB*.rtm"));
    // The order ignores case as well: "kdpb_kurz" comes before "KDPB_Umsatz" because k sorts
    // before u. Comparing character codes would put the capital K first and turn the two around.
    EXPECT_EQ(names(d->LB_Formulare), (QStringList{QStringLiteral("kdpb_kurz.RTM"), QStringLiteral("KDPB_Umsatz.rtm")}));
    EXPECT_EQ(d->CB_Drucker->itemText(0), QStringLiteral("<Standarddrucker>"));
    // The output name has no extension yet; the buttons add theirs, giving LISTE_.pdf and
    // LISTE_.TXT in the next test.
    EXPECT_EQ(d->AusgabeName, f.exports + QStringLiteral("/LISTE_"));
}

TEST(TFrm_Drucken, PdfAndTextOutputLandInTheExportDirectory)
{
    PrintDialogFixture f;
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    PrintDialogFixture::select(*d, QStringLiteral("KDPB_Umsatz.rtm"));
    d->BB_PDFClick();
    d->BB_TextdateiClick();
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join(QLatin1Char('\n')).toStdString();
    const QString pdf = f.exports + QStringLiteral("/LISTE_.pdf");
    // The PDF is read back with outside tools: pdfinfo shows that it is a readable document,
    // pdftotext that a customer's name really reached the page.
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Pages:")));
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Obsthof Meyer")));
    EXPECT_TRUE(QFile::exists(f.exports + QStringLiteral("/LISTE_.TXT")));
    // PDF and text file ask for the same right, 18, once per click. Mail asks for 19, as the next
    // test shows.
    EXPECT_EQ(f.rightsAsked, (QList<int>{18, 18}));
    EXPECT_EQ(f.dm.ReportPfad, f.reports + QStringLiteral("/KDPB_Umsatz.rtm"));
    // The dialog works on the shared report in `dm`, so whatever a click sets there for its own
    // output has to be reset, or the next output would inherit it.
    EXPECT_FALSE(f.dm.ReportGlobal.OpenFile) << "opening is switched off again";
    EXPECT_TRUE(f.dm.ReportGlobal.TextFileName.isEmpty());
}

TEST(TFrm_Drucken, OutputButtonsStopWithoutTemplateSelectionOrRight)
{
    PrintDialogFixture f;
    // No file fits this mask, so the list is empty and each of the five buttons must stop at the
    // same message, before any right or file is touched.
    auto none = f.open(QStringLiteral("ZAKA*.rtm"));
    none->BB_BildschirmClick();
    none->BB_DruckerClick();
    none->BB_TextdateiClick();
    none->BB_PDFClick();
    none->BB_EMailClick();
    EXPECT_EQ(f.asked, QStringList(5, QStringLiteral("keine Formulare im Datenverzeichnis !")));

    f.asked.clear();
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    // Now the list has an entry but none is selected, which is a different message from the empty
    // list.
    d->BB_PDFClick();
    EXPECT_EQ(f.asked, QStringList{QStringLiteral("Formular auswählen !")});

    f.asked.clear();
    f.rightsGranted = false;
    f.rightsAsked.clear();
    PrintDialogFixture::select(*d, QStringLiteral("KDPB_Umsatz.rtm"));
    d->BB_EMailClick();
    d->BB_TextdateiClick();
    // With the right refused, each click asks for its right once and then ends without a question
    // or a file.
    EXPECT_EQ(f.rightsAsked, (QList<int>{19, 18}));
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(f.exports + QStringLiteral("/LISTE_.TXT")));
}

TEST(TFrm_Drucken, AsksThroughTheProgramsStandardBoxes)
{
    PrintDialogFixture f;
    // Takes the place of the program's message boxes: it records each one in `shown` and replies
    // from `answers`.
    kh::test::ScriptedPrompts prompts;
    // A box of another kind would wait for a click: close it and note its title.
    QStringList otherBoxes;
    // A modal box runs its own event loop, in which this timer still fires. Without it an
    // unexpected box would block the test for good instead of failing it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            otherBoxes << box->windowTitle();
            box->close();
        }
    });
    closer.start(20);
    // Built here and not through open(), because open() replaces `ask`, and the dialog's own way
    // of asking is what this test checks.
    TFrm_Drucken d(f.dm, &f.customers, QStringLiteral("KDPB*.rtm"), QStringLiteral("Kundenliste"));
    d.installedPrinters = [] { return QStringList{QStringLiteral("Buero")}; };
    d.FormActivate();

    d.BB_BildschirmClick();
    // The checks below index shown[0], so the test must end here if no prompt was recorded. The
    // titles of the boxes closed by the timer go into the failure text.
    ASSERT_EQ(prompts.shown.size(), 1) << otherBoxes.join(QLatin1Char(',')).toStdString();
    // An empty title: the box carries the program's title like every other one.
    EXPECT_TRUE(prompts.shown[0].title.isEmpty());
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Formular auswählen !"));
    EXPECT_EQ(prompts.shown[0].kind, PromptKind::Confirmation);
    EXPECT_EQ(prompts.shown[0].buttons, int(PromptYes));

    // "Nein" to the printer question prints nothing.
    PrintDialogFixture::select(d, QStringLiteral("KDPB_Umsatz.rtm"));
    prompts.answers = {PromptNo};
    d.BB_DruckerClick();
    // value(1) gives an empty string if there was no second prompt, so a missing question fails
    // here and shown[1] is not read.
    ASSERT_EQ(prompts.texts().value(1), QStringLiteral("Mit Druck beginnen ?"));
    EXPECT_EQ(prompts.shown[1].buttons, PromptYes | PromptNo);
    EXPECT_NE(f.dm.ReportGlobal.DeviceType, DevicePrinter);
    EXPECT_TRUE(otherBoxes.isEmpty()) << otherBoxes.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(TFrm_Drucken, PrinterSetupButtonShowsItsWholeCaption)
{
    PrintDialogFixture f;
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    d->resize(365, 345);
    d->show();
    // Lets the pending show, resize and layout events run; before that the widgets' geometry is
    // not final.
    QApplication::processEvents();
    QPushButton* b = d->BB_Druckereinstellungen;
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->width();
    // geometry() is relative to the parent widget, so this check and the next hold only while the
    // button and Panel2 are both direct children of Panel1.
    EXPECT_TRUE(d->Panel1->rect().contains(b->geometry())) << "inside the top panel";
    EXPECT_FALSE(b->geometry().intersects(d->Panel2->geometry())) << "clear of the panel's own buttons";
}

TEST(TFrm_Drucken, PrinterAsksFirstAndNeedsAnInstalledPrinter)
{
    PrintDialogFixture f;
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    PrintDialogFixture::select(*d, QStringLiteral("KDPB_Umsatz.rtm"));
    f.answer = MyMsgAnswerNein;
    d->SE_Kopien->setValue(3);
    d->BB_DruckerClick();
    EXPECT_EQ(f.asked, QStringList{QStringLiteral("Mit Druck beginnen ?")});
    EXPECT_TRUE(f.errors.isEmpty());
    EXPECT_NE(f.dm.ReportGlobal.DeviceType, DevicePrinter) << "No prints nothing";

    // The answer is still No, yet the error appears: a missing printer is reported without needing
    // a Yes to the print question.
    d->installedPrinters = [] { return QStringList(); };
    d->BB_DruckerClick();
    EXPECT_EQ(f.errors, QStringList{QStringLiteral("SDR-(4) BD-(4) kein Drucker installiert !")});
}

TEST(TFrm_Drucken, MailWritesThePdfAndHandsItToTheComposer)
{
    PrintDialogFixture f;
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    PrintDialogFixture::select(*d, QStringLiteral("KDPB_Umsatz.rtm"));
    QList<ReportMail> sent;
    // The composer is global and this one refers to the local `sent`, so it must be taken out
    // again before the test returns.
    mailComposer() = [&](const ReportMail& m) { sent << m; };
    QString preset;
    d->askPdfFile = [&](const QString&, const QString& p) {
        preset = p;
        return QString();  // Cancel: nothing written or sent
    };
    d->BB_EMailClick();
    // The suggested file is the output name plus ".pdf", the same path the PDF button writes to.
    EXPECT_EQ(preset, f.exports + QStringLiteral("/LISTE_.pdf"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(QFile::exists(preset));

    const QString target = f.exports + QStringLiteral("/Kunden.pdf");
    d->askPdfFile = [&](const QString&, const QString&) { return target; };
    d->BB_EMailClick();
    // Reset ahead of the ASSERT, which would otherwise leave the test with a dangling reference
    // still installed.
    mailComposer() = nullptr;
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(sent[0].attachments, QStringList{target});
    // The subject carries today's date, not the fixed time the fixture gives the report.
    EXPECT_EQ(sent[0].subject, QStringLiteral("Unsere Rechnung vom :") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(sent[0].body.value(2), QStringLiteral("Mit freundlichen Grüßen"));
    EXPECT_EQ(sent[0].attachmentMask, QStringLiteral("*.*"));
}

TEST(TFrm_Drucken, NewRenameAndDeleteTemplates)
{
    PrintDialogFixture f;
    auto d = f.open(QStringLiteral("KDPB*.rtm"));
    QStringList designerPaths;
    // Plays the designer: it notes the path the dialog chose and creates an empty file there, so
    // the list has something new on disk to take in or leave out.
    d->designer = [&](TDMGLOBAL& dm, const QString& caption) {
        EXPECT_EQ(caption, QStringLiteral("KDPB*.rtm"));
        designerPaths << dm.ReportPfad;
        QFile(dm.ReportPfad).open(QIODevice::WriteOnly);
    };
    d->BB_NeuerReportClick();
    EXPECT_EQ(designerPaths, QStringList{f.reports + QStringLiteral("/Neuer_Report.rtm")});
    EXPECT_EQ(names(d->LB_Formulare), QStringList{QStringLiteral("KDPB_Umsatz.rtm")}) << "the new file does not match the mask";

    PrintDialogFixture::select(*d, QStringLiteral("KDPB_Umsatz.rtm"));
    // The typed extension is replaced: KDPB_Neu.txt must become KDPB_Neu.rtm, otherwise the
    // renamed template would drop out of the mask and vanish from the list.
    d->askText = [](const QString&, const QString&, const QString&) { return QStringLiteral("KDPB_Neu.txt"); };
    d->UmbenennenClick();
    EXPECT_EQ(names(d->LB_Formulare), QStringList{QStringLiteral("KDPB_Neu.rtm")});

    PrintDialogFixture::select(*d, QStringLiteral("KDPB_Neu.rtm"));
    // A name with a path in it would move the template out of REPORTS into the directory above. It
    // must be refused, so the check below looks for the file in `root`.
    d->askText = [](const QString&, const QString&, const QString&) { return QStringLiteral("../KDPB_Weg"); };
    d->UmbenennenClick();
    EXPECT_EQ(f.asked.last(), QStringLiteral("kann Datei nicht umbenennen"));
    EXPECT_FALSE(QFile::exists(f.root.filePath(QStringLiteral("KDPB_Weg.rtm"))));

    // The refused rename left KDPB_Neu.rtm in place and selected, and the fixture's default answer
    // Ja confirms its deletion.
    d->LoeschenClick();
    EXPECT_TRUE(names(d->LB_Formulare).isEmpty());
    EXPECT_FALSE(QFile::exists(f.reports + QStringLiteral("/KDPB_Neu.rtm")));

    // With no template left, "Designer" offers a new one.
    d->BB_DesignerClick();
    EXPECT_EQ(f.asked.last(), QStringLiteral("Neues Formular anlegen  ?"));
}

TEST(TFrm_Viewer, NavigatesAndZoomsTheGeneratedPages)
{
    PrintDialogFixture f;
    // The template reads its records through this pipeline, so the source has to be set before
    // generate().
    f.dm.BDEPGlobal.setSource(&f.customers);
    f.dm.ReportGlobal.LoadFromFile(fixturePath(QStringLiteral("KDPB_Umsatz.rtm")));
    TFrm_Viewer viewer(f.dm.ReportGlobal);
    viewer.resize(800, 600);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Reportansicht"));
    EXPECT_FALSE(viewer.spbPreviewCancel->isEnabled()) << "nothing to cancel while idle";
    viewer.generate();
    ASSERT_EQ(viewer.pageCount(), 3);
    EXPECT_EQ(viewer.mskPreviewPage->text(), QStringLiteral("1"));
    EXPECT_EQ(viewer.mskPreviewPercentage->text(), QStringLiteral("100 %"));
    viewer.spbPreviewLast->click();
    EXPECT_EQ(viewer.mskPreviewPage->text(), QStringLiteral("3"));
    // Next on the last page stays there: the sequence runs 1, 3, 3, 2.
    viewer.spbPreviewNext->click();
    EXPECT_EQ(viewer.mskPreviewPage->text(), QStringLiteral("3"));
    viewer.spbPreviewPrior->click();
    EXPECT_EQ(viewer.mskPreviewPage->text(), QStringLiteral("2"));

    viewer.mskPreviewPercentage->clear();
    // The field is cleared first because it holds "100 %". Of the typed "7a5" only the digits
    // arrive, and Return then applies 75.
    QTest::keyClicks(viewer.mskPreviewPercentage, QStringLiteral("7a5"));
    EXPECT_EQ(viewer.mskPreviewPercentage->text(), QStringLiteral("75")) << "letters cannot be typed";
    QTest::keyClick(viewer.mskPreviewPercentage, Qt::Key_Return);
    EXPECT_EQ(viewer.ppViewer1->zoom(), 75);
    viewer.mskPreviewPercentage->clear();
    // Return in an empty field falls back to 100 percent and does not keep the 75 from before.
    QTest::keyClick(viewer.mskPreviewPercentage, Qt::Key_Return);
    EXPECT_EQ(viewer.ppViewer1->zoom(), 100);
    viewer.spbPreviewWhole->click();
    // At 100 percent an A4 page is taller than the 600 pixel window, so fitting the whole page
    // must give less.
    EXPECT_LT(viewer.ppViewer1->zoom(), 100);
    EXPECT_EQ(viewer.mskPreviewPercentage->text(), QStringLiteral("%1 %").arg(viewer.ppViewer1->zoom()));
}

TEST(TFrm_Viewer, ZoomRules)
{
    const QSizeF a4(210, 297);
    // 96 dpi: an A4 page is about 794 x 1123 pixels.
    EXPECT_EQ(previewZoomPercent(PreviewZoom::Percent, 150, {800, 600}, a4, 96), 150);
    // The result allows for about 20 pixels of margin: 814 - 20 = 794 is the page's width, hence
    // 100. Without the margin it would be 102.
    EXPECT_EQ(previewZoomPercent(PreviewZoom::PageWidth, 0, {814, 600}, a4, 96), 100);
    // The tighter direction decides. The width would allow 100 percent, but the height gives (584
    // - 20) / 1123, about 50.
    EXPECT_EQ(previewZoomPercent(PreviewZoom::WholePage, 0, {814, 584}, a4, 96), 50);
    EXPECT_EQ(typedZoomPercent(QStringLiteral("150 %")), 150);
    EXPECT_EQ(typedZoomPercent(QString()), 100);
    // Text without any digit counts as no entry and gives 100, just like an empty field.
    EXPECT_EQ(typedZoomPercent(QStringLiteral(" %")), 100);
}

TEST(ReportEditor, EditsTheTemplateTextWithLivePreview)
{
    PrintDialogFixture f;
    f.dm.BDEPGlobal.setSource(&f.customers);
    f.dm.ReportPfad = f.reports + QStringLiteral("/KDPB_Umsatz.rtm");
    ReportEditor editor(f.dm, QStringLiteral("KDPB*.rtm"));
    editor.loadCurrent();
    EXPECT_EQ(editor.windowTitle(), f.dm.ReportPfad);
    // Loading already runs the preview; its three pages are the same count the viewer test gets
    // from this template and these customers.
    EXPECT_TRUE(editor.LB_Status->text().startsWith(QStringLiteral("Vorschau: 3"))) << editor.LB_Status->text().toStdString();

    // Well-formed XML with a height that is no number: save() must refuse it, and the status names
    // the line.
    editor.ED_Text->setPlainText(QStringLiteral("<report><title height=\"x\"/></report>"));
    EXPECT_FALSE(editor.save());
    EXPECT_TRUE(editor.LB_Status->text().contains(QStringLiteral("Zeile 1"))) << editor.LB_Status->text().toStdString();

    // A new template without a path asks for its name and lands in REPORTS.
    f.dm.ReportPfad.clear();
    ReportEditor fresh(f.dm, QStringLiteral("KDPB*.rtm"));
    fresh.loadCurrent();
    // The name comes without directory or extension; save() adds both and stores the full path in
    // `dm.ReportPfad`, where the rest of the program looks for the current template.
    fresh.askName = [] { return QStringLiteral("KDPB_Leer"); };
    EXPECT_TRUE(fresh.save());
    EXPECT_EQ(f.dm.ReportPfad, f.reports + QStringLiteral("/KDPB_Leer.rtm"));
    EXPECT_TRUE(QFile::exists(f.dm.ReportPfad));
}
