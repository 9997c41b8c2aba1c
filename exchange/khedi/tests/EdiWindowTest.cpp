// KHEDI as the program builds it: its start-up, its window and the steps
// by mouse and keys, with the notice, the mail composer and the parameter
// dialog's opening replaced.
#include "EdiFixture.h"

#include "exchange/khedi/ui/PanePrint.h"
#include "exchange/khedi/ui/TFrm_EDI.h"
#include "exchange/khedi/ui/TFrm_EDIParam.h"

#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/db/DataSet.h"
#include "core/report/TemplateXml.h"
#include "core/db/Query.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

namespace kh::test {
namespace {

using namespace kh::khedi;

// Drives the EDI window from start-up to the closing step with real clicks and keys against a test
// database. SetUp registers tenant 4 and user ANNA, then fills the hooks, which record notices and
// mails in the fixture instead of showing or sending them. A test adds its own hooks first and
// then calls open, which hands them to createEdiWindow together with the program arguments.
// Messages to the user collect in prompts->texts and serve as expected values or as failure text.
// The two EdiPanePrint tests at the end need no database and check the report side alone.
class EdiWindowTest : public EdiTest
{
protected:
    void SetUp() override
    {
        EdiTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createTables(db(), {QStringLiteral("USERTABLE")});
        const QDir root(tempDir());
        root.mkpath(QStringLiteral("mandant4"));
        QFile dbs(programDir() + QStringLiteral("/KISTENHOF.DBS"));
        ASSERT_TRUE(dbs.open(QIODevice::WriteOnly));
        dbs.write("[DATENBANK]\r\nMAV=1\r\nMIV=0\r\n");
        dbs.close();
        // Number 4 is what the tests pass as first argument; 77 is left out of the register, so it
        // serves as the unknown tenant.
        TenantRecord tenant = newTenantRecord(4);
        tenant.name = QStringLiteral("Obsthof Müller");
        tenant.verz = root.filePath(QStringLiteral("mandant4"));
        // The tenant has to lead to the database the fixture already filled: by database name on
        // PostgreSQL, otherwise by the temporary folder.
        if (isPostgres()) {
            tenant.serverTyp = ServerInternet;
            tenant.uncPfad = dbParams().database;
        } else {
            tenant.uncPfad = tempDir();
        }
        ASSERT_TRUE(TenantRegisterFile(programDir()).writeAll({tenant}));
        tdm = std::make_unique<TDM_DB>(programDir());
        // Points the last-tenant file into the temporary folder, so that a run leaves its trace
        // there.
        tdm->LastTenantIni = root.filePath(QStringLiteral("cfg/KHLMD.INI"));
        // US_BEDNAME matches the second program argument. The computer name is cut to 30
        // characters before it is stored.
        insertRow(db(), QStringLiteral("USERTABLE"),
                  {{"US_BEDNAME", "ANNA"}, {"US_NAME", "Anna Berg"}, {"US_STATUS", 1}, {"US_PCNAME", computerName().left(30)},
                   {"US_RECHTE", "12-Kunden"}});
        hooks.notice = [this](const QString& t) { notices << t; };
        // Returns false and leaves both strings untouched, so a start that asked for a login would
        // get no user from it.
        hooks.login = [](QString&, QString&) { return false; };
        hooks.mail = [this](const EdiMail& m) { mails.push_back(m); };
    }
    void TearDown() override
    {
        // The window was created with a reference to *tdm, so it goes first, then tdm, and the
        // base fixture's database last.
        window.reset();
        tdm.reset();
        EdiTest::TearDown();
    }
    TFrm_EDI& open(const QStringList& args)
    {
        // The new window is built before the assignment destroys the old one, and references from
        // an earlier open end here. A test that needs the first window gone beforehand resets it
        // itself.
        window = createEdiWindow(*tdm, args, hooks);
        return *window;
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    std::unique_ptr<TDM_DB> tdm;
    std::unique_ptr<TFrm_EDI> window;
    EdiWindowHooks hooks;
    QStringList notices;
    std::vector<EdiMail> mails;
};

// Even a refused start returns a window object; created() tells that it is not usable. The prompts
// are cleared in between because the whole list is compared.
TEST_P(EdiWindowTest, StartWithoutArgumentsOrUnknownTenantEnds)
{
    EXPECT_FALSE(open({}).created());
    EXPECT_EQ(prompts->texts, QStringList{QStringLiteral("Programm kann nur aus KISTENHOF gestartet werden !")});
    prompts->texts.clear();
    EXPECT_FALSE(open({QStringLiteral("77"), QStringLiteral("ANNA")}).created());
    EXPECT_EQ(prompts->texts, QStringList{QStringLiteral("Konnte Mandantennummer nicht finden")});
}

TEST_P(EdiWindowTest, CustomerStepsPagesAndMailByMouseAndKeys)
{
    QVariantMap printed;
    QString mask;
    int printedRows = 0;
    // Set before open, since the hooks are handed over when the window is created. The row count
    // is taken inside the call, while the data set is at hand.
    hooks.listDruck = [&](kh::db::DataSet& belege, const QString& m, const QString&, const QVariantMap& values) {
        printed = values;
        mask = m;
        printedRows = belege.RecordCount();
    };
    QStringList textTitles;
    hooks.textDruck = [&](const QString& title, const QStringList&) { textTitles << title; };
    TFrm_EDI& w = open({QStringLiteral("4"), QStringLiteral("ANNA")});
    ASSERT_TRUE(w.created());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("EDI-Übergabe Obsthof Müller"));
    w.show();
    ASSERT_TRUE(w.FormActivate()) << prompts->texts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!")});
    // the customer's settings reach the controls; the list number starts at the last one
    EXPECT_EQ(w.Ed_EDIName->text(), QStringLiteral("RL"));
    EXPECT_EQ(w.SE_RLNummer->value(), 7);
    EXPECT_EQ(w.LB_Header->text(), QStringLiteral("EDI Frischmarkt"));
    EXPECT_EQ(w.Ed_ILN->text(), QStringLiteral("4012345000009"));
    EXPECT_EQ(w.DE_RLDAT->date(), QDate::currentDate());

    // page tabs are the bar's: only the steps of the page are open
    click(w.bar[1]);
    EXPECT_EQ(w.page(), 1);
    EXPECT_FALSE(w.SB_daten->isEnabled());
    // The spin box gets the focus first, then one step up turns the last list number 7 into 8, the
    // number that the printout, file name and counter below must all show.
    w.SE_RLNummer->setFocus();
    QTest::keyClick(w.SE_RLNummer, Qt::Key_Up);
    EXPECT_EQ(w.SE_RLNummer->value(), 8);
    // The range is set before the data step, which then finds two documents; its start comes back
    // in the printout as 01.11.2026.
    w.DE_VonDat->setDate(QDate(2026, 11, 1));
    w.DE_BisDat->setDate(QDate(2026, 12, 31));
    click(w.bar[2]);
    EXPECT_EQ(w.page(), 2);
    EXPECT_TRUE(w.SB_daten->isEnabled());
    EXPECT_FALSE(w.SB_Edi->isEnabled());
    click(w.SB_daten);
    ASSERT_NE(w.DBG_Belege->model(), nullptr);
    EXPECT_EQ(w.DBG_Belege->model()->rowCount(), 2);
    EXPECT_TRUE(w.RE_EDI->toPlainText().contains(QStringLiteral(" 1. Daten wurden aufbereitet")));
    // The same button prints what the current page shows: the document list through listDruck
    // here, the protocol through textDruck once the check has moved to page 3.
    click(w.SB_Drucken);
    EXPECT_EQ(mask, QStringLiteral("EDI_*.*"));
    EXPECT_EQ(printedRows, 2);
    EXPECT_EQ(printed.value(QStringLiteral("RLNummer")).toString(), QStringLiteral("8"));
    EXPECT_EQ(printed.value(QStringLiteral("VonDatum")).toString(), QStringLiteral("01.11.2026"));
    click(w.SB_Check);
    EXPECT_EQ(w.page(), 3);
    click(w.SB_Drucken);
    EXPECT_EQ(textTitles, QStringList{QStringLiteral("Protokoll")});
    EXPECT_TRUE(w.RE_PROT->toPlainText().startsWith(QStringLiteral("EDI-Datenprüfung ")));
    EXPECT_TRUE(w.RE_PROT->toPlainText().contains(QStringLiteral("-AA: Adress/Artikel-Info fehlt")));

    // Export is open on page 4, whereas page 2 kept it disabled. The step itself then switches
    // back to page 3.
    click(w.bar[4]);
    EXPECT_TRUE(w.SB_Edi->isEnabled());
    click(w.SB_Edi);
    EXPECT_EQ(w.page(), 3);
    // The file name joins the customer's RL and the list number padded to five digits: 8 becomes
    // RL00008.TXT.
    EXPECT_TRUE(QFile::exists(exportDir() + QStringLiteral("/RL00008.TXT")));
    EXPECT_TRUE(w.RE_EDI->toPlainText().startsWith(QStringLiteral("100381100")));

    // the VAT totals of the list under the protocol
    ASSERT_NE(w.DBG_Summen->model(), nullptr);
    EXPECT_EQ(w.DBG_Summen->model()->rowCount(), 3);
    // The export left page 3 in front, so page 4 is opened again to reach the mail button.
    click(w.bar[4]);
    click(w.SB_Mail);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, QStringLiteral("EDI-Versand vom ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(mails[0].body, QStringLiteral("Sehr geehrte Damen und Herren\r\n\r\nanbei die EDI-DateiRL00008.TXT"));
    EXPECT_EQ(mails[0].attachment, exportDir() + QStringLiteral("/RL00008.TXT"));
    EXPECT_EQ(mails[0].recipient, QStringLiteral("edi@frischmarkt.example"));

    // Closing comes last: afterwards the stored counter is 8, the number chosen on page 1, and
    // invoice R 100 is marked as handed over.
    click(w.SB_Abschluss);
    EXPECT_EQ(counter(), 8);
    EXPECT_TRUE(ediOk("R", 100));
    // the header strip shows the new counter
    EXPECT_EQ(w.SE_RLNummer->value(), 8);
}

TEST_P(EdiWindowTest, DatesAndListTypeAreKeptForTheNextStart)
{
    {
        // The inner block ends the life of this reference together with the window it names.
        TFrm_EDI& w = open({QStringLiteral("4"), QStringLiteral("ANNA")});
        w.show();
        ASSERT_TRUE(w.FormActivate());
        w.DE_VonDat->setDate(QDate(2026, 10, 1));
        w.DE_BisDat->setDate(QDate(2026, 10, 31));
        w.Ed_ReliTyp->clear();
        QTest::keyClicks(w.Ed_ReliTyp, QStringLiteral("3801"));   // at most three characters
        w.close();
        // Destroys the first window before the second start, so that the values below can only
        // come from what was kept outside it.
        window.reset();
    }
    EXPECT_TRUE(QFile::exists(programDir() + QStringLiteral("/KHEDI.INI")));
    TFrm_EDI& w = open({QStringLiteral("4"), QStringLiteral("ANNA")});
    w.show();
    ASSERT_TRUE(w.FormActivate());
    EXPECT_EQ(w.DE_VonDat->date(), QDate(2026, 10, 1));
    EXPECT_EQ(w.DE_BisDat->date(), QDate(2026, 10, 31));
    EXPECT_EQ(w.Ed_ReliTyp->text(), QStringLiteral("380"));
    EXPECT_EQ(w.DE_RLDAT->date(), QDate::currentDate());   // the list date is today at every start
}

TEST_P(EdiWindowTest, XmlModeSelectsSeveralCustomers)
{
    // A second customer released for EDI, so that a multiple selection has more than one row to
    // return.
    insertRow(db(), QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10300}, {"KD_NAME1", "Neu"}, {"KD_EDIOK", true}});
    TFrm_EDI& w = open({QStringLiteral("4"), QStringLiteral("ANNA")});
    w.show();
    ASSERT_TRUE(w.FormActivate()) << prompts->texts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(w.SpeedButton2->isVisible());
    // Clicks five pixels from the left edge at half height, where the indicator sits; the centre
    // of a wide check box can lie outside its clickable part.
    QTest::mouseClick(w.cb_XML, Qt::LeftButton, {}, QPoint(5, w.cb_XML->height() / 2));
    ASSERT_TRUE(w.cb_XML->isChecked());
    EXPECT_TRUE(w.SpeedButton2->isVisible());
    EXPECT_TRUE(w.bt_xml->isVisible());
    click(w.SpeedButton2);
    EXPECT_EQ(w.eingaben().kunden, (QList<qint64>{10102, 10300}));
    QTest::mouseClick(w.cb_XML, Qt::LeftButton, {}, QPoint(5, w.cb_XML->height() / 2));
    EXPECT_FALSE(w.SpeedButton2->isVisible());
    // Leaving XML mode must also take back the multiple selection, not just hide the button.
    EXPECT_EQ(w.DBG_Kunden->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_P(EdiWindowTest, ParameterDialogChecksBeforeItStores)
{
    insertRow(db(), QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10300}, {"KD_NAME1", "Neu"}, {"KD_EDIOK", true}});
    // Runs inside the click on SpeedButton1 and works on a real dialog without opening it. Each
    // post names one missing entry, in the order header text, export path, converter, and the
    // fourth one stores.
    hooks.parameter = [this](qint64 nr, const QString& name) {
        TFrm_EDIParam dlg(db(), nr, name, exportDir());
        EXPECT_EQ(dlg.LB_Kunde->text(), QStringLiteral("10300 Neu"));
        EXPECT_EQ(dlg.KH_I2->value(), 9999);
        EXPECT_FALSE(dlg.post());
        EXPECT_EQ(prompts->texts.last(), QStringLiteral("Headertext fehlt"));
        QTest::keyClicks(dlg.KH_A1, QStringLiteral("EDI Neu"));
        EXPECT_FALSE(dlg.post());
        EXPECT_EQ(prompts->texts.last(), QStringLiteral("Exportpfad fehlt"));
        QTest::keyClicks(dlg.KH_A3, exportDir());
        QTest::keyClicks(dlg.KH_A2, QStringLiteral("INVOIC"));
        EXPECT_FALSE(dlg.post());
        EXPECT_EQ(prompts->texts.last(), QStringLiteral("Konverter auswählen"));
        // Chosen by its visible text; findText gives -1 if the entry is missing, which selects
        // nothing and makes the post below fail.
        dlg.KH_IND3->setCurrentIndex(dlg.KH_IND3->findText(QStringLiteral("TRUedx Connect-REWE")));
        EXPECT_TRUE(dlg.post());
    };
    TFrm_EDI& w = open({QStringLiteral("4"), QStringLiteral("ANNA")});
    w.show();
    ASSERT_TRUE(w.FormActivate()) << prompts->texts.join(QStringLiteral(" / ")).toStdString();
    // Rows count from 0, so this is customer 10300, listed after 10102.
    w.DBG_Kunden->selectRow(1);
    click(w.SpeedButton1);
    // Read from the table and not from the dialog: the database holds the short code RWE, not the
    // text shown in the list.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_IND3 FROM KHBASIS WHERE KH_IND2 = '10300'")).toString(),
              QStringLiteral("RWE"));
    // the window shows the customer again with his new settings
    EXPECT_EQ(w.Ed_EDIName->text(), QStringLiteral("INVOIC"));
    EXPECT_EQ(w.Ed_Konverter->text(), QStringLiteral("RWE"));
}

// The TEST_P cases above run only through this instantiation; the TEST cases below stand outside
// it.
KH_INSTANTIATE_DB_TEST(EdiWindowTest);

// The shipped list template reads (an unknown element or attribute would be refused).
TEST(EdiPanePrint, ShippedListTemplateReads)
{
    // KH_SOURCE_DIR is joined to the path at compile time, so the template is read from the source
    // tree and not from the temporary program folder.
    QFile f(QStringLiteral(KH_SOURCE_DIR "/data/reports/EDI_Rechnungsliste.rtm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const kh::report::ReportTemplate t = kh::report::readTemplate(f.readAll());
    EXPECT_EQ(t.name, QStringLiteral("EDI-Rechnungsliste"));
}

// The protocol pane's report: every line a record under the title, over as many pages as it needs.
TEST(EdiPanePrint, EveryPaneLineIsARecordOfTheOneBand)
{
    QStringList lines;
    // 150 lines are meant to overflow one page, and the characters < & > have a meaning in XML, so
    // they show whether plain text gets through.
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("Zeile %1 <&>").arg(i);
    auto r = paneReport(QStringLiteral("EDI-Protokoll <1>"), lines);
    const kh::report::ReportDocument doc = r->report.Generate([](int) { return true; });
    EXPECT_GE(doc.pages.size(), 2);
    // The title must come back with its angle brackets unchanged, neither escaped nor taken for a
    // tag.
    EXPECT_EQ(r->report.Template.name, QStringLiteral("EDI-Protokoll <1>"));
}

} // namespace
} // namespace kh::test
