// The dunning window offscreen on both engines: the list is a copy of the
// customer's open items (dropping a line touches nothing else), the caller's
// columns come first, fee and period reach the letter as fixed-width texts,
// only "Mahnstufe setzen" raises the level, and the shipped letter prints the
// list to PDF through the print dialog.
#include "documentflow/Mahnung.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_Mahnung.h"

#include "core/db/Connection.h"
#include "core/db/MemTable.h"
#include "core/db/Table.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/report/ShippedTemplatePrint.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Stands in for today in the window, so the date written by a level press is known.
const QDate kHeute(2026, 4, 7);

// Holds the payments module the dunning window works on, together with scripted prompts and
// recorded errors. Windows are created inside the tests and end before TearDown, which they must,
// as they refer to tables of dm.
class DunningWindow : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base SetUp can skip or fail without ending this one; going on would use a database
        // that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                      QStringLiteral("ZAHLUNGEN"), QStringLiteral("PARAMETER")});
        db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES ('Obsthof Lindenhain')"));
        // Two starting points: 10001 is at level 1 with a date, 10002 has NULL for both and no
        // documents. The first raise must therefore also work from NULL.
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_STRASSE, KD_PLZ, KD_ORT, KD_MAHN, "
                                 "KD_MAHNSTUFE, KD_MAHNLAST) VALUES (10001, 'Gemüse Müller', 'Hafenstr. 9', '20457', "
                                 "'Hamburg', ?, 1, ?), (10002, 'Abel Obst', 'Marktweg 1', '90402', 'Nürnberg', ?, NULL, NULL)"),
                  {false, QDate(2026, 1, 15), false});
        const char* sql = "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_STRASSE, "
                          "BE_ORT, BE_DATUM, BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_OP, BE_ZAHLUNG, BE_ZAHLART, "
                          "BE_ZB, BE_ZBTAGE) VALUES ('V', ?, ?, 10001, 'Gemüse Müller', 'Hafenstr. 9', 'Hamburg', ?, ?, ?, "
                          "?, ?, ?, 2, 1, 14)";
        // Values in the order of the placeholders: type, number, date, due date, gross, paid,
        // open, settled. 4711 has 100 less 60 paid, so 40 open; the credit note 4713 counts as
        // -20. All three together are 1270.50 open.
        const QVariantList rows[] = {{"R", 4711, QDate(2026, 3, 2), QDate(2026, 3, 16), 100.0, 60.0, 40.0, false},
                                     {"R", 4712, QDate(2026, 3, 9), QDate(2026, 3, 23), 1250.5, 0.0, 1250.5, false},
                                     {"G", 4713, QDate(2026, 3, 10), QDate(2026, 3, 10), 20.0, 0.0, -20.0, false}};
        for (const QVariantList& r : rows)
            db().exec(QString::fromUtf8(sql), r);

        // The payments module as the payments window leaves it: customers and
        // their open items open, on customer 10001.
        dm = std::make_unique<TDMOP>(db(), PaymentModuleServices{});
        dm->OpenKunden();
        // The window shows the customer this cursor stands on, so each test starts from 10001
        // unless it moves it.
        ASSERT_TRUE(dm->Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), 10001));
        prompts = std::make_unique<ScriptedPrompts>();
        services = std::make_unique<kh::test::RecordingServices>();
    }
    // After a skipped SetUp the pointers are empty and the resets do nothing. dm goes before the
    // base class ends the database.
    void TearDown() override
    {
        services.reset();
        prompts.reset();
        dm.reset();
        DbEngineTest::TearDown();
    }

    // Opens the window the way its caller does: customer table, list table, a function that fills
    // the list, and the caller's column layout. An empty layout leaves the columns to the window.
    std::unique_ptr<TFrm_Mahnung> fenster(const QList<GridColumnState>& layout = {})
    {
        auto f = std::make_unique<TFrm_Mahnung>(dm->Tb_Kunden, dm->MD_MAHNUNG, [this] { dm->MahnListeLaden(); }, layout);
        // Replaced before the window is shown, so no step can pick up the real date.
        f->Heute = [] { return kHeute; };
        kh::test::showActive(f.get());
        return f;
    }
    QVariant stored(const QString& sql) { return db().selectValue(sql); }

    std::unique_ptr<TDMOP> dm;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<kh::test::RecordingServices> services;
};

// Reads the captions by model column, not by their position on screen. An expected order therefore
// proves that the model itself is arranged that way, and a hidden column must be missing from it.
QStringList titel(QTableView& grid)
{
    QStringList t;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        t << grid.model()->headerData(c, Qt::Horizontal).toString();
    return t;
}

} // namespace

TEST(Dunning, FeeAndPeriodAreFixedWidthTextsWithAPoint)
{
    struct Fall { double wert; const char* gebuehr; const char* frist; };
    const Fall faelle[] = {{5, "    5.00", "       5"}, {14, "   14.00", "      14"}, {0, "    0.00", "       0"},
                           {1234.4, " 1234.40", "    1234"}, {123456.78, "123456.78", "  123457"}};
    // Each value goes through both functions, which shows the difference between two decimals and
    // none.
    for (const Fall& f : faelle) {
        EXPECT_EQ(MahngebuehrText(f.wert), QString::fromLatin1(f.gebuehr)) << f.wert;
        EXPECT_EQ(ZahlfristText(f.wert), QString::fromLatin1(f.frist)) << f.wert;
    }
}

TEST_P(DunningWindow, TheListIsACopyAndDroppingALineTouchesNothingElse)
{
    // The caller's grid: open amount first, then the number; the name hidden.
    const QList<GridColumnState> layout{{QStringLiteral("BE_NUMMER"), 1, 70, true},
                                        {QStringLiteral("BE_OP"), 0, 90, true},
                                        {QStringLiteral("BE_NAME1"), 2, 120, false}};
    auto f = fenster(layout);
    // The caller's columns keep the captions they have in the open-items grid.
    EXPECT_EQ(titel(*f->DBG_OP), (QStringList{"OP", "Belegnummer", "Zahlart", "Zb.", "Tage", "Sk1-Tg", "Sk 1%",
                                              "Sk2-Tg", "Sk 2%"}));
    // Amounts to the cent: 40 open on 4711.
    EXPECT_EQ(f->DBG_OP->model()->index(0, 0).data().toString(), QStringLiteral("40,00"));
    // Widths follow the caller's layout after reordering: 90 belongs to the open amount, now
    // first, and 70 to the number.
    EXPECT_EQ(f->DBG_OP->columnWidth(0), 90);
    EXPECT_EQ(f->DBG_OP->columnWidth(1), 70);
    // The columns from the payment terms on are the window's own and have a fixed width of 40.
    for (int c = 3; c < 9; ++c)
        EXPECT_EQ(f->DBG_OP->columnWidth(c), 40) << c;
    // The row number of the documents is not copied.
    EXPECT_EQ(dm->MD_MAHNUNG.FindField(QStringLiteral("BE_LFDNR")), nullptr);
    EXPECT_EQ(dm->MD_MAHNUNG.RecordCount(), 3);
    EXPECT_EQ(f->LB_Name->text(), QStringLiteral("Gemüse Müller"));
    EXPECT_EQ(f->LB_Ort->text(), QStringLiteral("Hamburg"));
    EXPECT_EQ(f->LB_MahnStufe->text(), QStringLiteral("1"));
    // The stored date 2026-01-15 in the form day, month, year.
    EXPECT_EQ(f->LB_MahnLast->text(), QStringLiteral("15.01.2026"));

    // Moves the caller's cursor to 4713 while the list will delete 4712. If both shared a cursor
    // or data, the checks at the end would see it.
    dm->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 4713);
    // The second row is 4712; the delete button acts on the current row.
    f->DBG_OP->setCurrentIndex(f->DBG_OP->model()->index(1, 0));
    // Answers are used up in order: the first press is declined and must leave three lines, the
    // second is confirmed.
    prompts->answers = {PromptNo, PromptYes};
    QTest::mouseClick(f->BT_Loeschen, Qt::LeftButton);  // declined
    EXPECT_EQ(dm->MD_MAHNUNG.RecordCount(), 3);
    QTest::mouseClick(f->BT_Loeschen, Qt::LeftButton);
    // Both presses must have asked; a delete without a question would leave one text here.
    ASSERT_EQ(prompts->texts(), (QStringList{"Position löschen ?", "Position löschen ?"}));
    EXPECT_EQ(prompts->shown[0].kind, PromptKind::Warning);
    EXPECT_EQ(dm->MD_MAHNUNG.RecordCount(), 2);
    EXPECT_FALSE(dm->MD_MAHNUNG.Locate(QStringLiteral("BE_NUMMER"), 4712));
    EXPECT_TRUE(dm->MD_MAHNUNG.Locate(QStringLiteral("BE_NUMMER"), 4711));
    // The documents and the caller's open items stay as they were, cursor included.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_NUMMER = 4712")).toInt(), 1);
    EXPECT_EQ(dm->Tb_BelegK.RecordCount(), 3);
    EXPECT_EQ(dm->Tb_BelegK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 4713);
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();

    // Closing the window also closes the list table, so nothing of this customer is left for the
    // next opening.
    f->reject();
    EXPECT_FALSE(dm->MD_MAHNUNG.Active());
}

// Runs once from a stored level and once from NULL, printing first and raising afterwards, so that
// a change made by printing would be noticed before the level buttons are used.
TEST_P(DunningWindow, EachLevelPressRaisesByOneAndSetsTodayPrintingAloneChangesNothing)
{
    struct Fall { qint64 kunde; int vorher; };
    // The second number is the level before: 10001 goes from 1 to 2 and 3, 10002 from NULL, read
    // as 0, to 1 and 2.
    for (const Fall& fall : {Fall{10001, 1}, Fall{10002, 0}}) {
        SCOPED_TRACE(fall.kunde);
        ASSERT_TRUE(dm->Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), fall.kunde));
        // Declared before the window, so it is destroyed after it. The window is not handed this
        // object, yet its value rows must turn up in it.
        TDMGLOBAL global;
        auto f = fenster();
        QList<QVariantMap> gedruckt;
        // Takes the place of the modal print dialog. The rows have to be copied here, while the
        // pipelines are attached, because the customer pipeline is gone once the print returns. A
        // failing ASSERT only leaves the lambda; the size check after the click then stops the
        // test.
        f->DruckDialog = [&](report::DataSource* daten, const QString& mask, const QString& caption) {
            EXPECT_EQ(mask, QStringLiteral("ZAMA*.rtm"));
            EXPECT_EQ(caption, QStringLiteral("Mahnungen"));
            EXPECT_NE(daten, nullptr);
            report::Pipeline* werte = global.ReportGlobal.Pipelines.find(QStringLiteral("BDEPWerte"));
            report::Pipeline* kunde = global.ReportGlobal.Pipelines.find(QStringLiteral("BDEPKunden"));
            ASSERT_NE(werte, nullptr);
            ASSERT_NE(kunde, nullptr);
            // Entry 0 is the value row and entry 1 the customer row; the checks below rely on that
            // order.
            gedruckt << werte->records().value(0) << kunde->records().value(0);
        };
        // The fee typed as a clerk types it, with the decimal comma.
        f->CE_Mahngebuehr->setFocus();
        // Without the selection the typed digits would be added to the value already shown.
        f->CE_Mahngebuehr->selectAll();
        QTest::keyClicks(f->CE_Mahngebuehr, QStringLiteral("5,00"));
        EXPECT_EQ(f->CE_Mahngebuehr->value(), 5.0);
        EXPECT_EQ(f->CE_Mahngebuehr->text(), QStringLiteral("5,00"));
        f->CE_Zahlfrist->setValue(14);
        const QString stufeSql = QStringLiteral("SELECT KD_MAHNSTUFE FROM KUNDEN WHERE KD_NUMMER = %1").arg(fall.kunde);
        const QString datumSql = QStringLiteral("SELECT KD_MAHNLAST FROM KUNDEN WHERE KD_NUMMER = %1").arg(fall.kunde);
        // For 10002 this is NULL, which toDate turns into an invalid date; two invalid dates
        // compare equal, so the later check holds for both customers.
        const QVariant datumVorher = stored(datumSql);

        QTest::mouseClick(f->BT_Drucken, Qt::LeftButton);
        ASSERT_EQ(gedruckt.size(), 2);
        EXPECT_EQ(gedruckt[0].value(QStringLiteral("MAHNGEBUEHR")).toString(), QStringLiteral("    5.00"));
        EXPECT_EQ(gedruckt[0].value(QStringLiteral("ZAHLFRIST")).toString(), QStringLiteral("      14"));
        EXPECT_EQ(gedruckt[1].value(QStringLiteral("KD_NUMMER")).toLongLong(), fall.kunde);
        // Printing alone must leave level and date as they were.
        EXPECT_EQ(stored(stufeSql).toInt(), fall.vorher);
        EXPECT_EQ(stored(datumSql).toDate(), datumVorher.toDate());
        // The spare pipeline is free again after the print.
        EXPECT_EQ(global.ReportGlobal.Pipelines.find(QStringLiteral("BDEPKunden")), nullptr);

        // Two presses tell an increase by one from setting a fixed level. The labels must follow
        // the database each time, without reopening the window.
        for (int i = 1; i <= 2; ++i) {
            QTest::mouseClick(f->BT_Mahnstufe, Qt::LeftButton);
            EXPECT_EQ(stored(stufeSql).toInt(), fall.vorher + i);
            EXPECT_EQ(stored(datumSql).toDate(), kHeute);
            EXPECT_EQ(f->LB_MahnStufe->text(), QString::number(fall.vorher + i));
            EXPECT_EQ(f->LB_MahnLast->text(), QStringLiteral("07.04.2026"));
        }
        f->reject();
        // Closing drops the value row.
        EXPECT_EQ(global.Qy_Werte.rowCount(), 0);
    }
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// Goes through the real print dialog and template, where the test before replaced the dialog, and
// checks the text that ends up in the PDF.
TEST_P(DunningWindow, TheShippedLetterPrintsTheListToPdf)
{
    // Checked first, because without the template file the dialog would have nothing to print.
    test::ShippedTemplatePrint druck(db(), QStringLiteral("ZAMAMahnung.rtm"));
    ASSERT_TRUE(druck.copied);

    auto f = fenster();
    f->CE_Mahngebuehr->setValue(5);
    f->CE_Zahlfrist->setValue(14);
    // Drop 4712 from the letter first.
    ASSERT_TRUE(dm->MD_MAHNUNG.Locate(QStringLiteral("BE_NUMMER"), 4712));
    // One answer for the one delete question. The letter must then show the list as edited, not
    // the customer's open items in the database.
    prompts->answers = {PromptYes};
    QTest::mouseClick(f->BT_Loeschen, Qt::LeftButton);

    // The print dialog is modal: act in it once it is up, then close it.
    druck.print(f.get(), f->BT_Drucken, 1500);

    // Tells whether the dialog came up and was operated; if not, the texts in others help to see
    // what appeared instead.
    ASSERT_TRUE(druck.driven) << druck.others.join(u'\n').toStdString();
    EXPECT_EQ(druck.templates, QStringList{QStringLiteral("ZAMAMahnung.rtm")});
    EXPECT_TRUE(druck.others.isEmpty()) << druck.others.join(u'\n').toStdString();
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
    const QString text = druck.listText();
    for (const char* e : {"Obsthof Lindenhain", "Gemüse Müller", "20457 Hamburg", "4711", "4713", "Mahngebühr",
                          "innerhalb von 14 Tagen", "Seite 1 von 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
    // The dropped invoice must not appear anywhere in the letter.
    EXPECT_FALSE(text.contains(QStringLiteral("4712"))) << text.toStdString();
    // The value row carries the fee with a point, as "    5.00", but the letter must print it with
    // a comma. The pattern accepts whatever ends the word and any spacing before the amount.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mahngeb\\S*\\s+5,00")))) << text.toStdString();
    // Level 1 as stored; the letter lists the remaining items' open sum 40 - 20.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mahnstufe\\s+1")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Betrag\\s+20,00")))) << text.toStdString();
    // Printing left the customer's level alone.
    EXPECT_EQ(stored(QStringLiteral("SELECT KD_MAHNSTUFE FROM KUNDEN WHERE KD_NUMMER = 10001")).toInt(), 1);
}

// Runs the TEST_P cases once per engine; without it they would not be executed. The plain text
// test above needs no database and runs once.
KH_INSTANTIATE_DB_TEST(DunningWindow);
