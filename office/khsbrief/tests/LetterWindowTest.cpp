// KHSBRIEF as the program builds it: its start-up, its window and its
// letters through the shipped form, with only the printer, the preview, the
// editor and the mail program replaced.
#include "RecordingXdgEmail.h"

#include "office/khsbrief/ui/Tfrm_Serienbrief.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "office/common/testsupport/OfficeTenant.h"
#include "core/mail/TDMSMTP.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/ReportEditor.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace kh;
using namespace kh::khsbrief;

namespace {

// Stands in for the program's message boxes: the constructor registers the object as the current
// prompts and the destructor takes it out again, so no dialog opens while a fixture holds one. The
// texts are kept in the order shown, so a test can check the wording as well as the answer.
class Answering : public Prompts
{
public:
    Answering() { setPrompts(this); }
    ~Answering() override { setPrompts(nullptr); }
    // The order of the tests picks the flag: a box with a Yes button is answered by yes, one with
    // Cancel but no Yes by ok, and a box with neither gets OK. The OK/Cancel question about an
    // empty subject therefore follows ok, while the Yes/No question before mailing follows yes.
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if (buttons & PromptYes)
            return yes ? PromptYes : PromptNo;
        if (buttons & PromptCancel)
            return ok ? PromptOk : PromptCancel;
        return PromptOk;
    }
    QStringList texts;
    // Both answers agree by default, so a test sets a flag only for the question it wants refused.
    bool yes = true;
    bool ok = true;
};

// Holds a tenant with three customers and one window, and records what leaves the window through
// its hooks. The hooks are copied into the window when it is built, so a test has to change them
// before it calls open() or active().
class LetterWindow : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {"USERTABLE", "PARAMETER", "NUMMERNNEU", "KHBASIS", "PROTOKOLL", "KUNDEN", "LIEFER"});
        test::OfficeTenant tenant = test::makeOfficeTenant(tempDir(), isPostgres() ? dbParams().database : QString());
        dm = std::move(tenant.dm);
        reports = QDir(tenant.tenantDir).filePath("REPORTS");
        // The mail object is built on the record inside dm, which is why TearDown releases it
        // before dm.
        smtp = std::make_unique<TDMSMTP>(dm->SMTP_REC);

        test::insertRow(db(), "PARAMETER", {{"PA_FIRMENNAME1", "Kistenhof Obst GmbH"}, {"PA_FIRMENORT", "Hamburg"}});
        // The name goes through UTF-8 because of the umlaut in "Bauer Gemüse"; the mail addresses
        // are plain ASCII. Only number, name and address differ between the three rows.
        auto customer = [&](int nr, const char* name, const char* mail) {
            test::insertRow(db(), "KUNDEN",
                            {{"KD_NUMMER", nr}, {"KD_NAME1", QString::fromUtf8(name)}, {"KD_ORT", "Hamburg"},
                             {"KD_PLZ", "20095"}, {"KD_STRASSE", "Hafen 1"}, {"KD_EMAIL", QString::fromLatin1(mail)}});
        };
        customer(1, "Ahrens Frucht", "ahrens@kunde.test");
        customer(2, "Bauer Gemüse", "bauer@kunde.test");
        customer(3, "Claasen Obst", "claasen@kunde.test");
        copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/SEBRBrief.rtm"), QStringLiteral("SEBRBrief.rtm"));
        copy(QStringLiteral(KH_SOURCE_DIR "/office/khsbrief/tests/fixtures/Angebot.rtf"), QStringLiteral("Angebot.rtf"));

        // The editor is never started: the arguments are recorded, and true reports a successful
        // start, so no error box follows.
        hooks.editorStart = [this](const QStringList& args) {
            editorCalls << args;
            return true;
        };
        hooks.printerDialog = [](report::Report&) { return true; };
        // Prints the report into a PDF instead of showing it, so that a test can read the text
        // back from the recorded path. The file name is the same for each preview within a test.
        hooks.preview = [this](report::Report& r) {
            r.DeviceType = report::DevicePdf;
            r.TextFileName = QDir(tempDir()).filePath("vorschau.pdf");
            r.Print();
            previews << r.TextFileName;
        };
        // The printer output belongs to the Report class and not to this fixture, so it is saved
        // here and put back in TearDown.
        savedPrinter = report::Report::printerOutput();
        report::Report::printerOutput() = [this](const report::PageStream&, const QString&, int, const QString&) {
            ++printJobs;
        };
    }
    void TearDown() override
    {
        // The window goes first because its destructor closes the tenant database through dm. The
        // mail object and then dm follow.
        window.reset();
        smtp.reset();
        dm.reset();
        report::Report::printerOutput() = savedPrinter;
        DbEngineTest::TearDown();
    }
    void copy(const QString& from, const QString& name)
    {
        // QFile::copy does not overwrite, so a file of the same name has to go first.
        QFile::remove(QDir(reports).filePath(name));
        ASSERT_TRUE(QFile::copy(from, QDir(reports).filePath(name))) << from.toStdString();
    }
    // Only constructs the window; FormActivate is left to active(). On a second call the new
    // window is built before the assignment destroys the old one, so a test that needs the old one
    // gone first calls window.reset().
    Tfrm_Serienbrief& open(const QStringList& args = {"4", "ANNA"})
    {
        window = createLetterWindow(*dm, global, *smtp, args, hooks);
        return *window;
    }
    // Takes the two steps of a normal start: construction, which checks the arguments and fills
    // the lists, then FormActivate, which opens the database and the field list. EXPECT is used
    // because a fatal assertion cannot stand in a function that returns a value.
    Tfrm_Serienbrief& active()
    {
        Tfrm_Serienbrief& w = open();
        EXPECT_TRUE(w.created());
        EXPECT_TRUE(w.FormActivate());
        return w;
    }

    QString reports;
    std::unique_ptr<TDM_DB> dm;
    TDMGLOBAL global;
    std::unique_ptr<TDMSMTP> smtp;
    std::unique_ptr<Tfrm_Serienbrief> window;
    LetterWindowHooks hooks;
    Answering prompts;
    QList<QStringList> editorCalls;
    QStringList previews;
    int printJobs = 0;
    report::Report::PrinterOutput savedPrinter;
};

} // namespace

// Each refused start shows exactly one message, and created() stays false; the texts are cleared
// in between so that the second comparison stands alone.
TEST_P(LetterWindow, StartWithoutArgumentsOrWithAnUnknownTenantEnds)
{
    EXPECT_FALSE(open({}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});
    prompts.texts.clear();
    EXPECT_FALSE(open({"77"}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Konnte Mandantennummer nicht finden"});
}

TEST_P(LetterWindow, OpensWithTheTenantsTextsFormsAndFields)
{
    Tfrm_Serienbrief& w = active();
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Serienbriefe"))) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("Obsthof Müller")));
    EXPECT_EQ(w.CB_Text->currentText(), QStringLiteral("Angebot.rtf"));
    EXPECT_EQ(w.CB_Formular->currentText(), QStringLiteral("SEBRBrief.rtm"));
    ASSERT_GT(w.LB_Felder->count(), 5);
    EXPECT_EQ(w.LB_Felder->item(0)->text(), QStringLiteral("KD_NUMMER"));

    // Drag only: a field lands once, in the grid's first column.
    w.dropOnSelection(QStringLiteral("KD_NUMMER"));
    // The grid starts with one blank row, which the first drop fills. The second drop of the same
    // field changes nothing, so the count stays at 1.
    w.dropOnSelection(QStringLiteral("KD_NUMMER"));
    EXPECT_EQ(w.SG_Selektion->rowCount(), 1);
    EXPECT_EQ(w.SG_Selektion->item(0, 0)->text(), QStringLiteral("KD_NUMMER"));
    EXPECT_FALSE(w.SG_Selektion->item(0, 0)->flags() & Qt::ItemIsEditable);
    // KD_NUMMER is a number column, so "abc" as its lower bound makes the preparation fail with a
    // message that names the value.
    w.SG_Selektion->item(0, 1)->setText(QStringLiteral("abc"));
    w.DatenAufbereiten();
    EXPECT_TRUE(prompts.texts.last().contains(QStringLiteral("abc")));
    EXPECT_FALSE(w.letters()->prepared()) << "a refused value prepares nothing";

    // Enter walks the value columns and wraps.
    w.SG_Selektion->setCurrentCell(0, 0);
    // From column 0, Enter goes to 1, then 2, then back to 1. Shift+Enter on 1 wraps backwards to
    // 2, which gives the list 1, 2, 1, 2.
    QList<int> columns;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(w.SG_Selektion, Qt::Key_Return);
        columns << w.SG_Selektion->currentColumn();
    }
    QTest::keyClick(w.SG_Selektion, Qt::Key_Return, Qt::ShiftModifier);
    columns << w.SG_Selektion->currentColumn();
    EXPECT_EQ(columns, (QList<int>{1, 2, 1, 2}));

    // The range 2 to 3 keeps Bauer and Claasen, and the descending name order puts Claasen in row
    // 0. Column 0 of the address grid holds the mark, so the name is read from column 1.
    w.SG_Selektion->item(0, 1)->setText(QStringLiteral("2"));
    w.SG_Selektion->item(0, 2)->setText(QStringLiteral("3"));
    w.dropOnSort(QStringLiteral("KD_NAME1"));
    // Setting the cell text fires itemChanged at once, so the typed letter has already become the
    // word when the next line reads it.
    w.SG_Sort->item(0, 1)->setText(QStringLiteral("d"));
    EXPECT_EQ(w.SG_Sort->item(0, 1)->text(), QStringLiteral("absteigend"));
    w.DatenAufbereiten();
    ASSERT_EQ(w.DBG_Adressen->rowCount(), 2);
    EXPECT_EQ(w.DBG_Adressen->item(0, 1)->text(), QStringLiteral("Claasen Obst"));

    // Leaving the choice page: "Prüfen" only on the address page, the mail on its own.
    w.PC->setCurrentIndex(1);
    EXPECT_TRUE(w.A_Pruefen->isEnabled());
    EXPECT_FALSE(w.A_MailSenden->isEnabled());
    w.PC->setCurrentIndex(2);
    EXPECT_TRUE(w.A_MailSenden->isEnabled());

    // A new text hands the editor the report directory with its closing slash instead of a file
    // name.
    w.NeuerText();
    EXPECT_EQ(editorCalls.last(), QStringList{reports + QLatin1Char('/')});
}

TEST_P(LetterWindow, HelpByToolBarAndF1AndHintsInTheFirstPanel)
{
    QList<int> shown;
    // Set before active(), since the window takes its own copy of the hooks.
    hooks.hilfe = [&shown](int context) { shown << context; };
    Tfrm_Serienbrief& w = active();
    w.show();
    // F1 is a window shortcut, so the key press reaches the action only when the window is really
    // shown and active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.A_Hilfe->trigger();
    w.activateWindow();
    w.LB_Felder->setFocus();
    QTest::keyClick(w.LB_Felder, Qt::Key_F1);
    // No stored context: the general page.
    EXPECT_EQ(shown, (QList<int>{1000, 1000}));
    EXPECT_TRUE(QFile::exists(QStringLiteral(KH_SOURCE_DIR "/data/help/KISTENHOF2000/1000.html")));

    kh::ApplicationHint::instance()->setHint(QStringLiteral("Wählt die Felder des Briefs"));
    EXPECT_EQ(w.SB_Panels[0]->text(), QStringLiteral("Wählt die Felder des Briefs"));
    // The hint object is shared by the whole application, so the hint is emptied again for what
    // runs later.
    kh::ApplicationHint::instance()->setHint(QString());

    // A help page that cannot be shown: its tag directly before the message.
    QStringList errors;
    // The error reporter is shared by the whole process; it is saved, replaced for this one call
    // and restored before the comparison.
    const auto savedReport = uiServices().reportError;
    uiServices().reportError = [&errors](const QString& message, const QString&) { errors << message; };
    hooks.hilfe = [](int) { throw std::runtime_error("Hilfedatei fehlt"); };
    // The open window still holds the old help hook, so it is closed and active() builds one that
    // has the throwing hook.
    window.reset();
    active().Hilfe();
    uiServices().reportError = savedReport;
    EXPECT_EQ(errors, QStringList{QStringLiteral("FMA-(08)Hilfedatei fehlt")});
}

TEST_P(LetterWindow, LettersThroughTheShippedFormShowEveryAddressWithTheWholeText)
{
    Tfrm_Serienbrief& w = active();
    w.DatenAufbereiten();
    // Without a selection all three customers are fetched.
    ASSERT_EQ(w.DBG_Adressen->rowCount(), 3);
    // Unmarking is for the e-mail only: the letters still go to all three.
    w.DBG_Adressen->item(1, 0)->setCheckState(Qt::Unchecked);
    w.Vorschau();
    // The three letters come out of a single preview. Each name appears once and the fixed text
    // three times, which shows that every address got the whole document.
    ASSERT_EQ(previews.size(), 1);
    const QString text = test::pdfText(previews.first());
    ASSERT_FALSE(text.isEmpty());
    for (const char* name : {"Ahrens Frucht", "Bauer Gemüse", "Claasen Obst"})
        EXPECT_EQ(text.count(QString::fromUtf8(name)), 1) << name;
    EXPECT_EQ(text.count(QStringLiteral("Sehr geehrte Damen und Herren")), 3);
    EXPECT_EQ(text.count(QStringLiteral("(äöü€)")), 3);
    EXPECT_EQ(text.count(QStringLiteral("Position 60: frische Ware")), 3);
    EXPECT_EQ(text.count(QStringLiteral("Ihr Kistenhof-Team")), 3);
    EXPECT_EQ(text.count(QStringLiteral("Kistenhof Obst GmbH")), 3);
    // Each letter is two pages long and starts on a page of its own.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 6);

    // All letters form one print job, not one per address.
    w.Drucken();
    EXPECT_EQ(printJobs, 1);
}

TEST_P(LetterWindow, AFormWithoutTheTextItemStopsPrintingButStillPreviews)
{
    // The form is written before the window is opened, because the constructor reads the directory
    // to fill the form list. Its only field is NAME1, so there is no place for the letter text.
    QFile form(QDir(reports).filePath("SEBRLeer.rtm"));
    ASSERT_TRUE(form.open(QIODevice::WriteOnly));
    form.write("<report><section><detail height=\"10\"><field width=\"80\" field=\"NAME1\"/></detail></section></report>");
    form.close();
    Tfrm_Serienbrief& w = active();
    w.DatenAufbereiten();
    w.CB_Formular->setCurrentText(QStringLiteral("SEBRLeer.rtm"));
    // The message is shown and the printer gets nothing, while the preview further down goes ahead
    // with the same form.
    w.Drucken();
    EXPECT_EQ(prompts.texts.last(), KeinRichTextText);
    EXPECT_EQ(printJobs, 0);
    w.Vorschau();
    EXPECT_EQ(previews.size(), 1);

    // Nothing prepared yet: the outputs say so.
    window.reset();
    Tfrm_Serienbrief& fresh = active();
    // The new window has been activated but has not prepared any addresses, so printing stops at
    // the first check.
    fresh.Drucken();
    EXPECT_EQ(prompts.texts.last(), ErstAufbereitenText);
}

TEST_P(LetterWindow, NewFormIsDesignedSavedAsSebrFileAndThenPrintsTheLetters)
{
    // The program's own designer, answered where it shows.
    hooks.designer = programHooks(*dm, global).designer;
    // The answers are used up in order: the empty one stands for a cancelled dialog, the second
    // names the form.
    QStringList names = {QString(), QStringLiteral("Rechnung")};
    hooks.askFormName = [&names] { return names.takeFirst(); };
    bool designed = false;
    Tfrm_Serienbrief& w = active();
    w.NeuesFormular();
    EXPECT_EQ(prompts.texts.last(), ErstAufbereitenText);
    EXPECT_EQ(names.size(), 2) << "no name asked before the data are prepared";

    w.DatenAufbereiten();
    // A cancelled name opens no designer.
    test::whenModal<ReportEditor>([&designed](ReportEditor& e) {
        designed = true;
        e.reject();
    });
    w.NeuesFormular();
    EXPECT_FALSE(designed);
    // The handler was never used because no designer opened. It is withdrawn so that it cannot
    // answer the next one.
    test::cancelModalHooks();

    // The typed name "Rechnung" becomes the file SEBRRechnung.rtm in the report directory.
    const QString path = QDir(reports).filePath(QStringLiteral("SEBRRechnung.rtm"));
    test::whenModal<ReportEditor>([&](ReportEditor& e) {
        designed = true;
        EXPECT_EQ(e.windowTitle(), path);
        // A new, empty template, the prepared addresses bound to it.
        EXPECT_FALSE(e.ED_Text->toPlainText().contains(QStringLiteral("<field")));
        // The group on BRIEFNR starts each letter on a new page, and the item named ppRichText
        // takes the letter text. Without that item the form would be refused for printing.
        e.ED_Text->setPlainText(QStringLiteral(
            "<report><section pipeline=\"BDEP_Daten\"><group field=\"BRIEFNR\" newPage=\"true\"></group>"
            "<detail height=\"20\"><field width=\"90\" height=\"5\" field=\"NAME1\"/>"
            "<richText name=\"ppRichText\" x=\"0\" y=\"8\" width=\"175\" height=\"8\"/></detail></section></report>"));
        EXPECT_TRUE(e.save()) << e.LB_Status->text().toStdString();
        e.reject();
    });
    w.NeuesFormular();
    ASSERT_TRUE(designed);
    EXPECT_TRUE(QFile::exists(path));
    // The lists are filled again: the new form is offered and prints the letters.
    ASSERT_GE(w.CB_Formular->findText(QStringLiteral("SEBRRechnung.rtm")), 0);
    w.CB_Formular->setCurrentText(QStringLiteral("SEBRRechnung.rtm"));
    w.Vorschau();
    ASSERT_EQ(previews.size(), 1);
    const QString text = test::pdfText(previews.first());
    for (const char* name : {"Ahrens Frucht", "Bauer Gemüse", "Claasen Obst"})
        EXPECT_EQ(text.count(QString::fromUtf8(name)), 1) << name;
    EXPECT_EQ(text.count(QStringLiteral("Ihr Kistenhof-Team")), 3);
}

TEST_P(LetterWindow, MailPageSendsThePlainTextToTheMarkedAddresses)
{
    // Has to exist before MailSenden runs, since it catches the calls of xdg-email.
    test::RecordingXdgEmail xdg;
    Tfrm_Serienbrief& w = active();
    w.DatenAufbereiten();
    // Row 1 is Bauer, so two of the three addresses stay marked.
    w.DBG_Adressen->item(1, 0)->setCheckState(Qt::Unchecked);
    // Index 2 is the collective route: one call of the mail program with all addresses as blind
    // copies.
    w.RG_Mailan[2]->setChecked(true);
    w.ed_betreff->setText(QStringLiteral("Herbst"));
    w.MailSenden();
    ASSERT_EQ(xdg.recorded().size(), 1);
    const QStringList args = xdg.recorded().first();
    EXPECT_EQ(args.count(QStringLiteral("--bcc")), 2);
    EXPECT_FALSE(args.contains(QStringLiteral("bauer@kunde.test")));
    // The body text is the argument that follows "--body".
    const int body = int(args.indexOf(QStringLiteral("--body")));
    ASSERT_GE(body, 0);
    EXPECT_TRUE(args[body + 1].startsWith(QStringLiteral("Sehr geehrte Damen und Herren,")));
    // A backslash with a control word would mean that the raw RTF was sent instead of its plain
    // text.
    EXPECT_FALSE(args[body + 1].contains(QStringLiteral("\\b")));
    EXPECT_TRUE(w.RichEdit1->toPlainText().endsWith(QStringLiteral("-----\n2 E-Mails versendet.")));

    // An empty subject: Cancel sends nothing.
    w.ed_betreff->clear();
    // Turns only the OK/Cancel question about the subject to Cancel; the Yes/No question before
    // sending would still be answered with Yes.
    prompts.ok = false;
    w.MailSenden();
    EXPECT_EQ(xdg.recorded().size(), 1);
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("Sie haben keinen Betreff eingegeben! Soll trotzdem versendet werden?"));
    prompts.ok = true;
    w.MailSenden();
    EXPECT_EQ(xdg.recorded().size(), 2);
}

KH_INSTANTIATE_DB_TEST(LetterWindow);
