// KHDTAUS as the program builds it: start-up, the window and its run, with
// only the login and the print dialog's output replaced.
#include "accounting/khdtaus/ui/TFrm_DTA.h"

#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/db/Field.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TFrm_Drucken.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::dtaus;

namespace {

// Recording answers the program's message boxes so that a run needs no user: each text is kept in
// the order shown, and a question gets Yes unless its text is in no. It registers itself for as
// long as it lives, so as a fixture member it covers SetUp, the test body and TearDown.
class Recording : public Prompts
{
public:
    Recording() { setPrompts(this); }
    ~Recording() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // A box that offers Yes counts as a question; other boxes get Ok. contains compares whole
        // strings, so an entry in no must match the message to the last character, line breaks
        // included.
        if (buttons & PromptYes)
            return no.contains(text) ? PromptNo : PromptYes;
        return PromptOk;
    }
    QStringList texts;
    QStringList no;
};

class DtaWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A failed assertion or a skip in the base SetUp only leaves that function, so the result
        // has to be asked for here before db() is used. The same holds after setUpTenant.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"KHBASIS", "ZAHLUNGEN", "PROTOKOLL"}, "12-Kunden");
        if (HasFatalFailure())
            return;
        const QDir root(tempDir());
        root.mkpath("out");
        out = root.filePath("out");
        test::insertRow(db(), "KHBASIS", {{"KH_ART", "HB"}, {"KH_IND1", "1"}, {"KH_A1", "532013000"},
                                          {"KH_A2", "37040044"}, {"KH_A3", "Sparkasse Köln"}});
        // Kind 1 can be checked in the window. Kind 2 carries B in KH_A3, and the test expects its
        // check mark to be refused.
        const char* arten[][3] = {{"1", "Lastschrift", "L"}, {"2", "Bar", "B"}};
        for (const auto& a : arten)
            test::insertRow(db(), "KHBASIS", {{"KH_ART", "ZA"}, {"KH_IND1", a[0]}, {"KH_A1", a[1]}, {"KH_A3", a[2]}});
        test::insertRow(db(), "PARAMETER", {{"PA_FIRMENNAME1", QString::fromUtf8("Müller & Söhne GmbH")}});
        // The last two columns go to ZA_DTAUSKZ and ZA_DTAUSOK. The first three rows reach the
        // grid; the one without a bank code stays unmarked there, which leaves 1.00 + 2.50 = 3.50
        // as the marked sum.
        struct Z { const char* blz; const char* kto; const char* betrag; const char* name; bool kz; bool ok; };
        const Z zahlungen[] = {
            {"10020030", "1", "1.00", "Meier", true, false},
            {"20030040", "2", "2.50", "Schulze", true, false},
            {"", "3", "4.00", "Ohne BLZ", true, false},
            {"30040050", "4", "9.00", "Gesendet", true, true},
            {"30040050", "5", "9.00", "Nicht vorgesehen", false, false},
        };
        for (const Z& z : zahlungen)
            test::insertRow(db(), "ZAHLUNGEN",
                            {{"ZA_ART", "K"}, {"ZA_ZAHLNR", 1}, {"ZA_BLZ", z.blz}, {"ZA_KTO", z.kto},
                             {"ZA_ZAHLBETRAG", QVariant::fromValue(*Currency::parse(z.betrag))},
                             {"ZA_HINWEIS", z.name}, {"ZA_TEXT", "RE"}, {"ZA_DTAUSKZ", z.kz}, {"ZA_DTAUSOK", z.ok},
                             {"ZA_DATUM", QDate(2024, 3, 1)}});
        // The program's own hooks are the starting point, so a test differs only in what it
        // replaces. With login answering false, the start with "4" and "ANNA" has to succeed on
        // its arguments alone.
        hooks = programHooks();
        hooks.login = [](QString&, QString&) { return false; };
    }
    void TearDown() override
    {
        // The window has to go while the tenant's database and the prompts still exist; left to
        // the member's destructor it would outlive the base TearDown.
        window.reset();
        SatelliteTenantTest::TearDown();
    }

    // Takes the hooks as they stand at the call, so a test replaces a hook before it opens the
    // window. A second call destroys the earlier window, which ends references to it.
    TFrm_DTA& open(const QStringList& args)
    {
        window = createDtaWindow(*dm, args, hooks);
        return *window;
    }

    QString out;
    std::unique_ptr<TFrm_DTA> window;
    DtaWindowHooks hooks;
    Recording prompts;
};

} // namespace

// A refused start still returns a window object, so created() tells the outcome. Tenant number 77
// is unknown and gives a different message from the missing arguments.
TEST_P(DtaWindow, StartWithoutArgumentsEndsWithoutOpeningTheDatabase)
{
    EXPECT_FALSE(open({}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});
    EXPECT_FALSE(dm->DB().isOpen());
    prompts.texts.clear();
    EXPECT_FALSE(open({"77", "ANNA"}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Konnte Mandantennummer nicht finden"});
}

TEST_P(DtaWindow, PrepareMarkCreateAndCloseByKeys)
{
    // The print dialog as the program shows it, answered with its PDF button.
    const QString exports = tempDir() + "/EXPORT";
    QDir().mkpath(exports);
    TDMGLOBAL globals;
    globals.reportDirectory = [] { return QDir(KH_SOURCE_DIR).filePath("data/reports"); };
    globals.exportDirectory = [&] { return exports; };
    globals.checkRight = [](int) { return true; };
    report::Report::openDocument() = [](const QString&) {};
    QString caption;
    // The lambda holds globals, exports and caption by reference, so it may run only while the
    // test body does, although the window itself lives until TearDown.
    hooks.druckDialog = [&](report::DataSource* data, report::DataSource* values, const QString& mask,
                            const QString& cap) {
        caption = cap;
        TFrm_Drucken d(globals, data, mask, cap);
        d.Werte = values;
        d.FormActivate();
        // The caption decides which form is picked: "DTA-Liste" takes the list, any other caption
        // takes the cover note.
        const char* vorlage = cap == "DTA-Liste" ? "DTA_Liste.rtm" : "DTA_Begleitzettel.rtm";
        const auto items = d.LB_Formulare->findItems(vorlage, Qt::MatchExactly);
        // A failure here leaves only the lambda. The test body goes on and then stops at its count
        // of PDF files.
        ASSERT_EQ(items.size(), 1);
        d.LB_Formulare->setCurrentItem(items.first());
        d.BB_PDFClick();
    };

    TFrm_DTA& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    EXPECT_TRUE(w.windowTitle().startsWith("DTA-Datenträgeraustausch"));
    EXPECT_EQ(w.Ed_Kopie->text(), QDate::currentDate().toString("yyyyMMdd"));
    w.show();
    ASSERT_TRUE(w.FormActivate()) << prompts.texts.join(" / ").toStdString();
    EXPECT_EQ(w.LB_Bank->text(), "Sparkasse Köln");
    EXPECT_EQ(w.Ed_Firma->text(), "Müller & Söhne GmbH");
    ASSERT_EQ(w.CLB_ZAHLARTEN->count(), 2);

    // The house bank's account takes digits only and is posted through the navigator.
    w.Ed_Konto->setFocus();
    // The cursor goes behind the existing text, so the keys append: x is dropped, 9 is taken, and
    // 532013000 becomes 5320130009.
    w.Ed_Konto->end(false);
    QTest::keyClicks(w.Ed_Konto, "x9");
    EXPECT_EQ(w.Ed_Konto->text(), "5320130009");
    w.Nav_Hausbank->click(DBNavigator::Post);
    EXPECT_EQ(db().selectValue("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'HB'").toString().trimmed(), "5320130009");

    // A cash kind cannot stay checked.
    w.CLB_ZAHLARTEN->setFocus();
    w.CLB_ZAHLARTEN->setCurrentRow(1);
    QTest::keyClick(w.CLB_ZAHLARTEN, Qt::Key_Space);
    EXPECT_EQ(w.CLB_ZAHLARTEN->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(prompts.texts.last(), "DTA mit Barzahlung nicht möglich ");
    w.CLB_ZAHLARTEN->setCurrentRow(0);
    QTest::keyClick(w.CLB_ZAHLARTEN, Qt::Key_Space);
    ASSERT_EQ(w.CLB_ZAHLARTEN->item(0)->checkState(), Qt::Checked);

    w.DE_AusgabeVZ->setText(out);
    w.SB_DATEN->setFocus();
    QTest::keyClick(w.SB_DATEN, Qt::Key_Space);
    EXPECT_TRUE(prompts.texts.last().startsWith("Die Daten wurden aufbereitet !"));
    ASSERT_NE(w.Grid_KD->model(), nullptr);
    EXPECT_EQ(w.Grid_KD->model()->rowCount(), 3);   // closed and unflagged payments never appear
    EXPECT_EQ(w.ST_SUM->text(), "3,50");

    w.PC_1->setCurrentIndex(1);
    EXPECT_TRUE(w.BB_Start->isEnabled());
    EXPECT_FALSE(w.BB_Begleitzettel->isEnabled());
    w.SB_unMark->setFocus();
    QTest::keyClick(w.SB_unMark, Qt::Key_Space);
    EXPECT_EQ(w.ST_SUM->text(), "0,00");
    // keyClick sends the key straight to the button, so no focus is needed. Marking everything
    // gives 3,50 and not 7,50 because the row without a bank code stays out.
    QTest::keyClick(w.SB_Mark, Qt::Key_Space);
    EXPECT_EQ(w.ST_SUM->text(), "3,50");

    // Ticking the refused row in the grid by key takes the tick back with the message.
    w.Grid_KD->setFocus();
    // Row index 2 is "Ohne BLZ", the third payment inserted; a change to the order of the test
    // payments moves it.
    w.Grid_KD->setCurrentIndex(w.Grid_KD->model()->index(2, 0));
    QTest::keyClick(w.Grid_KD, Qt::Key_Space);
    EXPECT_EQ(prompts.texts.last(), FehlerhafteDaten);
    EXPECT_EQ(w.ST_SUM->text(), "3,50");

    QTest::keyClick(w.BB_Start, Qt::Key_Space);
    const QByteArray file = [&] {
        QFile f(out + "/DTAUS0");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Header, two payment records of 256 bytes and trailer make 768 bytes. A file that cannot be
    // opened reads as empty and stops the test here.
    ASSERT_EQ(file.size(), 128 + 2 * 256 + 128);
    EXPECT_EQ(file.mid(5, 2), QByteArray("LK"));
    // The account is the one typed and posted above, so the run works with the edited house bank
    // and not with the inserted value.
    EXPECT_EQ(file.mid(60, 10), QByteArray("5320130009"));
    EXPECT_TRUE(w.MM_DTA->toPlainText().contains("Anzahl Datensätze : 2"));

    // Closing before the closing step asks; No keeps the window.
    prompts.no = QStringList{"Die Zahlungen sind nicht abgeschlossen !\nWollen sie trotzdem beenden ?"};
    w.close();
    EXPECT_EQ(prompts.texts.last(), prompts.no.first());
    EXPECT_TRUE(w.isVisible());

    // The cover note through the report engine to PDF.
    w.PC_1->setCurrentIndex(3);
    EXPECT_TRUE(w.BB_Begleitzettel->isEnabled());
    w.BB_Begleitzettel->setFocus();
    QTest::keyClick(w.BB_Begleitzettel, Qt::Key_Space);
    EXPECT_EQ(caption, "DTA-Begleitzettel");
    const QStringList pdfs = QDir(exports).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = test::pdfText(exports + "/" + pdfs.first());
    EXPECT_TRUE(text.contains("Anzahl Datensätze")) << text.toStdString();
    EXPECT_TRUE(text.contains("3,5")) << text.toStdString();
    EXPECT_TRUE(text.contains("DTAUS0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Sparkasse Köln")) << text.toStdString();

    // The reconciliation list of the tab.
    w.PC_1->setCurrentIndex(1);
    // The cover note's PDF has to go first, or the count of exactly one file below would not hold
    // for the list.
    for (const QString& f : QDir(exports).entryList({"*.pdf"}, QDir::Files))
        QFile::remove(exports + "/" + f);
    w.BB_Liste->setFocus();
    QTest::keyClick(w.BB_Liste, Qt::Key_Space);
    EXPECT_EQ(caption, "DTA-Liste");
    const QStringList listen = QDir(exports).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(listen.size(), 1);
    const QString liste = test::pdfText(exports + "/" + listen.first());
    EXPECT_TRUE(liste.contains("DTA-Abstimmliste")) << liste.toStdString();
    EXPECT_TRUE(liste.contains("Schulze")) << liste.toStdString();
    EXPECT_TRUE(liste.contains("7,50")) << liste.toStdString();   // every row of the tab: 1.00 + 2.50 + 4.00
    EXPECT_TRUE(liste.contains("Sparkasse Köln")) << "the house bank as the second dataset: " << liste.toStdString();

    // The closing step marks the two sent payments; then the window closes without asking.
    QTest::keyClick(w.BB_Abschluss, Qt::Key_Space);
    EXPECT_EQ(prompts.texts.last(), "DTA-Procedure erfolgreich beendet !");
    // Two payments closed now and "Gesendet", which was inserted as closed, make three. The row
    // without a bank code remains as the only one in the grid.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_DTAUSOK = ?", {true}).toInt(), 3);
    EXPECT_EQ(w.Grid_KD->model()->rowCount(), 1);
    // prompts.no still holds the closing question, so if the window asked again it would get No
    // and stay visible.
    prompts.texts.clear();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(prompts.texts.isEmpty());
}

KH_INSTANTIATE_DB_TEST(DtaWindow);
