// The master-data, route, price and base-amount lists in the main program on
// both engines, opened through the menu: each list built, printed to PDF
// through the print dialog with every template of its mask (read back with
// pdftotext: heading, criteria, German amounts), the route grid's lock, the
// price list's export and the base amounts' keys.
#include "program/tests/ProgramWindowsFixture.h"

#include "core/app/TDM_DB.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/db/Table.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Drucken.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSTAMM.h"
#include "stock/TDMSTDRUCK.h"
#include "stock/ui/TFrm_HASockel.h"
#include "stock/ui/TFrm_Preislisten.h"
#include "stock/ui/TFrm_Stammdaten.h"
#include "stock/ui/TFrm_Tourenliste.h"
#include "stock/ui/Tfrm_Stammdruck.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kh;

namespace {

// "-layout" keeps the columns side by side and the last "-" sends the text to standard output. If
// the tool or the PDF is missing, the result is an empty string, and the caller's text checks then
// fail.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ProgramMasterLists : public test::ProgramWindowsTest
{
protected:
    ProgramMasterLists() : ProgramWindowsTest({}) {}
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or a fatal failure in the base class merely returns from its own function, so it
        // has to be asked for here before the program is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        test::createViews(db(), {QStringLiteral("TOBELEGE"), QStringLiteral("TOTOUR"), QStringLiteral("PREISLISTE"),
                                 QStringLiteral("PREISLISTEW"), QStringLiteral("PREISLISTEAEND")});
        const QDir source(QStringLiteral(KH_SOURCE_DIR "/data/reports"));
        QDir().mkpath(dm->ReportVerzeichnis);
        for (const char* mask : {"STL*", "AAL*", "ADAP*", "BAL*", "HAL*", "KDL*", "LAG*", "LIL*", "ADLA*", "TOP*", "PL_*"})
            for (const QString& f : source.entryList({QString::fromLatin1(mask) + QStringLiteral(".rtm")}, QDir::Files)) {
                // QFile::copy does not overwrite an existing file, so an older template of the
                // same name has to go first.
                QFile::remove(QDir(dm->ReportVerzeichnis).filePath(f));
                QFile::copy(source.filePath(f), QDir(dm->ReportVerzeichnis).filePath(f));
            }
        // Replaces the opening of finished documents with nothing, so that printing to PDF does
        // not start a viewer.
        report::Report::openDocument() = [](const QString&) {};
        QDir().mkpath(dm->ExportVerzeichnis);

        // The amount 1234.5 is used throughout because its German form "1.234,50" shows the
        // thousands dot, the decimal comma and the added zero all at once.
        test::insertRow(db(), QStringLiteral("ADRESSGRUPPEN"), {{"AG_NR", 1}, {"AG_BEZ", "Großhandel"}, {"AG_RAB", 1234.5}});
        test::insertRow(db(), QStringLiteral("KUNDEN"),
                        {{"KD_NUMMER", 10001}, {"KD_NAME1", "Obsthandel Meyer"}, {"KD_ORT", "Berlin"}, {"KD_ADRGR", 1},
                         {"KD_SUCHNAME", "MEYER"}, {"KD_RABATT", 1234.5}, {"KD_TOUR", "01"}});
        // The other prices differ from 1234.5 so that they can be told apart in print: HA_PREIS2
        // appears as "2,50" and HA_SOCKELZU2 as "7,00".
        test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"),
                        {{"HA_ARTIKELNUMMER", "A1"}, {"HA_BEZEICHNUNG", "Elstar"}, {"HA_WGR", 1}, {"HA_EKPREIS", 1234.5},
                         {"HA_PREIS1", 2.25}, {"HA_PREIS2", 2.5}, {"HA_SPERRE", false}, {"HA_SOCKELERNTE", 1234.5},
                         {"HA_SOCKELZU2", 7.0}});
        test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_ARTIKELNUMMER", "A1"}, {"AR_BEZEICHNUNG", "Elstar"}, {"AR_BESTAND", 1234.5}});
    }
    // Clicks the print button and prints every template the dialog lists to
    // PDF; the texts by template.
    QMap<QString, QString> printAll(QAbstractButton* drucken)
    {
        QMap<QString, QString> texts;
        QStringList listed;
        // Set before the click, since the click returns only after the dialog has closed. The
        // QPointer becomes null if the timer has deleted itself, and the delete further down then
        // does nothing.
        QPointer<QTimer> dialog = test::whenShown<TFrm_Drucken>([&](TFrm_Drucken& d) {
            // Offscreen a dialog is not always activated: its templates come with the activation.
            d.FormActivate();
            for (int i = 0; i < d.LB_Formulare->count(); ++i) {
                const QString name = d.LB_Formulare->item(i)->text();
                listed << name;
                d.LB_Formulare->setCurrentRow(i);
                // "PDF-File" writes the export directory's list file.
                const QString pdf = d.AusgabeName + QStringLiteral(".pdf");
                // Without this, a print that fails would leave the PDF of the template before it,
                // and that text would be stored under the wrong name.
                QFile::remove(pdf);
                d.BB_PDFClick();
                texts.insert(name, pdfText(pdf));
            }
            d.close();
        });
        drucken->click();
        // No dialog came: the waiting must not work on a later window.
        delete dialog.data();
        // A refused print shows itself in the prompts or errors, so both are added to the message.
        // The loop ran inside the dialog, so an empty list means that no dialog came or that it
        // offered no template.
        EXPECT_FALSE(listed.isEmpty()) << "no print dialog or no template: " << prompts.texts.join(u'|').toStdString() << errors.join(u'|').toStdString();
        return texts;
    }
    // Checks one template's text for all expected pieces. The assertion leaves just this helper,
    // so the calling test goes on with its next step after a missing template.
    void expectPrinted(const QMap<QString, QString>& texts, const char* file, const QStringList& expected)
    {
        ASSERT_TRUE(texts.contains(QString::fromLatin1(file))) << file << " " << texts.keys().join(u' ').toStdString();
        const QString text = texts.value(QString::fromLatin1(file));
        for (const QString& e : expected)
            EXPECT_TRUE(text.contains(e)) << file << ": " << e.toStdString() << "\n" << text.toStdString();
    }
};

TEST_P(ProgramMasterLists, FixedCriteriaListsAndTheSelectionListsPrintWithTheirCriteria)
{
    // The steps run while the window is open. An ASSERT inside them returns from the lambda alone,
    // so the database and error checks after it are still carried out.
    inWindow<TFrm_Stammdaten>("Stammdaten_alt", [&](TFrm_Stammdaten& w) {
        // A changed tab closes the list.
        w.reiter[0].bisNr->setText(QStringLiteral("20000"));
        w.SB_Daten->click();
        w.PC_Tabs->setCurrentIndex(1);
        w.PC_Tabs->setCurrentIndex(0);
        // The list was built before the tabs were switched, and going to another tab and back must
        // have closed it. This click therefore has to end in the prompt, not in a print dialog.
        w.SB_Drucken->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Datentabelle nicht geöffnet !")));
        w.SB_Daten->click();
        // Customer 10001 lies below the upper limit of 20000 set above. The limit itself must
        // reappear among the printed criteria.
        ASSERT_EQ(DMSTDRUCK->Qy_Daten.RecordCount(), 1) << errors.join(u'\n').toStdString();
        expectPrinted(printAll(w.SB_Drucken), "KDL_Kundenliste.rtm", {"Kundenliste", "Obsthandel Meyer", "20000", "1.234,50"});

        w.PC_Tabs->setCurrentIndex(2);
        // The limits compare as text: "A1" sorts after "A" and before "B", so the article falls
        // inside the range.
        w.reiter[2].vonNr->setText(QStringLiteral("A"));
        w.reiter[2].bisNr->setText(QStringLiteral("B"));
        w.SB_Daten->click();
        // One run prints all templates offered for this tab, and the two checks below read
        // different templates from the same result.
        const auto texts = printAll(w.SB_Drucken);
        expectPrinted(texts, "HAL_Hauptartikel.rtm", {"Hauptartikellisten", "Elstar", "99", "1.234,50"});
        expectPrinted(texts, "HAL_Sockelbetraege.rtm", {"Sockelbeträge", "1.234,50", "7,00"});

        // The codes list hands an empty value row: no criteria of the last list.
        w.PC_Tabs->setCurrentIndex(4);
        w.reiter[4].wahl->setCurrentIndex(3);
        w.SB_Daten->click();
        expectPrinted(printAll(w.SB_Drucken), "STL_Adressgruppen.rtm", {"Adressgruppen", "Großhandel", "1.234,50"});
        // The customer list built earlier had an address range. If its values were still here, the
        // codes list would print criteria that do not belong to it.
        EXPECT_FALSE(DMGLOBAL->SQLWerte.join(u' ').contains(QStringLiteral("VonAdresse")));

        // F4 (or the edit's button) in a range edit opens the pick list its tab and choice give it.
        QStringList asked;
        // Takes the place of the pick window: it notes which list was asked for and returns a
        // fixed number as the user's choice.
        w.Suche = [&](const QString& liste, QVariant& wert) {
            asked << liste;
            wert = QStringLiteral("70001");
            return true;
        };
        w.PC_Tabs->setCurrentIndex(3);
        w.reiter[3].wahl->setCurrentIndex(2);
        ASSERT_EQ(w.reiter[3].vonNr->actions().size(), 1);
        QAction* pick = w.reiter[3].vonNr->actions().first();
        EXPECT_EQ(pick->shortcut(), QKeySequence(Qt::Key_F4));
        // The action is triggered directly, so the result does not depend on keyboard focus. The
        // shortcut check above covers the link to F4.
        pick->trigger();
        EXPECT_EQ(asked, QStringList{QStringLiteral("Liefer")});
        EXPECT_EQ(w.reiter[3].vonNr->text(), QStringLiteral("70001"));

        // "Selektionslisten" opens the lists with stored selections.
        bool stored = false;
        test::whenModalWindowShows([&](QWidget& window) {
            auto* s = qobject_cast<Tfrm_Stammdruck*>(&window);
            if (s) {
                stored = true;
                s->FormActivate();
                // The choice at index 5 offers the customer columns, as the next line checks. The
                // selection saved further down is read back from the KHBASIS row with KH_IND1 =
                // '5'.
                s->CB_Tabellen->setCurrentIndex(5);
                EXPECT_TRUE(DMSTDRUCK->SH_FELDER.contains(QStringLiteral("KD_NAME1")));
                auto& rows = DMSTDRUCK->MD_SELEKT;
                // The row asks for places beginning with "Ber". The customer in "Berlin" matches,
                // which gives the single record expected after the list is built.
                rows.Append();
                rows.FieldByName(QStringLiteral("FELD")).setAsString(QStringLiteral("KD_ORT"));
                rows.FieldByName(QStringLiteral("OP")).setAsString(QStringLiteral("A% beginnend mit"));
                rows.FieldByName(QStringLiteral("VonWert")).setAsString(QStringLiteral("Ber"));
                rows.Post();
                // The tick column toggles by the space bar and posts.
                s->DBG_SELEKT->setFocus();
                s->DBG_SELEKT->setCurrentIndex(s->DBG_SELEKT->model()->index(0, 3));
                // The first space switches the tick off, which the next line checks, and the
                // second switches it on again. The row thus takes part in the selection and is
                // stored with "T" at its end.
                QTest::keyClick(s->DBG_SELEKT, Qt::Key_Space);
                EXPECT_FALSE(rows.FieldByName(QStringLiteral("G")).asBoolean());
                QTest::keyClick(s->DBG_SELEKT, Qt::Key_Space);
                s->Ed_Selektion->setText(QStringLiteral("Berliner"));
                // Stores the selection under the name just typed. This happens before the row is
                // spoiled below, so the stored text keeps KD_ORT.
                s->BT_NeueSelektion->click();
                s->SB_Aufbereiten->click();
                ASSERT_TRUE(DMSTDRUCK->Qy_Daten.Active()) << errors.join(u'\n').toStdString();
                EXPECT_EQ(DMSTDRUCK->Qy_Daten.RecordCount(), 1);
                expectPrinted(printAll(s->SB_Drucken), "KDL_Kundenliste.rtm", {"Kundenliste", "Obsthandel Meyer", "1.234,50"});

                // A refused row is shown, nothing runs.
                rows.Edit();
                // "KD_NAME1;X" is not a column name, so building the list must stop at row 1 with
                // a prompt.
                rows.FieldByName(QStringLiteral("FELD")).setAsString(QStringLiteral("KD_NAME1;X"));
                rows.Post();
                s->SB_Aufbereiten->click();
                // The list built before must be closed as well. Otherwise the old result could
                // still be printed under the refused selection.
                EXPECT_FALSE(DMSTDRUCK->Qy_Daten.Active());
            }
            window.close();
        });
        w.SB_Selektionslisten->click();
        EXPECT_TRUE(stored);
    });
    // The parts of the stored row are separated by semicolons: link, column, operator, first
    // value, an empty part and the tick. The two semicolons after "Ber" enclose the empty part.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_M1 FROM KHBASIS WHERE KH_ART = 'SDS' AND KH_IND1 = '5'")).toString(),
              QStringLiteral("und;KD_ORT;A% beginnend mit;Ber;;T"));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Selektionszeile 1: ungültiger Spaltenname"))) << prompts.texts.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramMasterLists, RouteListsPrintAndARouteHeldElsewhereStaysAsItWas)
{
    const QDate today = QDate::currentDate();
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "TO"}, {"KH_IND1", "01"}, {"KH_A1", "Nordtour"}});
    // The delivery date is today because the test leaves the window's dates alone, so the document
    // has to fall into the range the window opens with.
    test::insertRow(db(), QStringLiteral("BELEG"),
                    {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "L"}, {"BE_NUMMER", 4711}, {"BE_TOUR", "01"}, {"BE_ADRESSNR", 10001},
                     {"BE_NAME1", "Obsthandel Meyer"}, {"BE_LIEFDAT", today}, {"BE_NETTO", 1234.5}, {"BE_BRUTTO", 1320.92}});
    test::insertRow(db(), QStringLiteral("BELEGPOS"),
                    {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "L"}, {"BP_BELEGNUMMER", 4711}, {"BP_POSART", "A"},
                     {"BP_HAUPTARTIKEL", "A1"}, {"BP_BEZEICHNUNG", "Elstar"}, {"BP_MENGE", 1234.5}, {"BP_KART_ANZAHL", 3.0},
                     {"BP_EINZELPREIS", 2.25}});
    // A second connection is needed because the lock has to come from another session than the
    // program's own.
    auto other = openSecondConnection();
    kh::db::Table sales(*other, QStringLiteral("BELEG"));
    inWindow<TFrm_Tourenliste>("Tourenplanung", [&](TFrm_Tourenliste& w) {
        w.SB_Daten->click();
        // The test never fills in the upper route, so "ZZZ" is the limit the window supplies
        // itself.
        EXPECT_EQ(w.ED_BisTour->text(), QStringLiteral("ZZZ"));
        ASSERT_EQ(DMSTDRUCK->Qy_TBelege.RecordCount(), 1) << errors.join(u'\n').toStdString();
        w.PC_Touren->setCurrentIndex(0);
        w.SB_Drucken->click();   // the parameter page prints nothing
        w.PC_Touren->setCurrentIndex(1);
        expectPrinted(printAll(w.SB_Drucken), "TOP_Belegliste.rtm", {"Tourenlisten", "Obsthandel Meyer", "1.234,50", "1.320,92"});
        w.PC_Touren->setCurrentIndex(2);
        expectPrinted(printAll(w.SB_Drucken), "TOP_Ladeliste.rtm", {"Ladeliste", "Nordtour", "1.234,50", "2,25"});

        // The route panel and the document's route by name.
        EXPECT_TRUE(w.LB_Tourinfo->text().startsWith(QStringLiteral("Nordtour"))) << w.LB_Tourinfo->text().toStdString();
        ASSERT_EQ(w.CB_Tourzuordnung->count(), 1);
        EXPECT_EQ(w.CB_Tourzuordnung->currentText(), QStringLiteral("Nordtour"));

        // The sales window holds the document: the picked route is refused.
        sales.Open();
        // Edit locks the record the cursor stands on, so the document has to be found first. The
        // lock lasts until the Cancel below.
        ASSERT_TRUE(sales.Locate(QStringLiteral("BE_NUMMER"), 4711));
        sales.Edit();
        w.SucheTour = [](QVariant& tour) {
            tour = QStringLiteral("007");
            return true;
        };
        w.PC_Touren->setCurrentIndex(1);
        w.BT_BelegTour->click();
        // After the refusal the row must not stay in edit mode, or a later post could still write
        // the route.
        EXPECT_FALSE(DMSTDRUCK->Qy_TBelege.isEditing());
        sales.Cancel();
        // Given up there, the route is taken as picked.
        w.BT_BelegTour->click();
        // With the lock released, the same click now puts the row into edit mode. The route
        // reaches the table with the Post that follows.
        ASSERT_TRUE(DMSTDRUCK->Qy_TBelege.isEditing());
        DMSTDRUCK->Qy_TBelege.Post();
    });
    ASSERT_FALSE(errors.isEmpty()) << "the lock was reported";
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("TO-(10) "))) << errors.first().toStdString();
    // One error in total: the first attempt was reported, and the second, after the release, added
    // nothing.
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BE_TOUR FROM BELEG WHERE BE_NUMMER = 4711")).toString().trimmed(),
              QStringLiteral("007"));
}

TEST_P(ProgramMasterLists, PriceListsPrintTheirTextsAndExportTheGrid)
{
    // The price belongs to list 2 and runs from Monday, 6 January, to Sunday, 12 January 2025, the
    // week whose start the weekly table must print. The change date is now, so the change list
    // finds it without a date being set here.
    test::insertRow(db(), QStringLiteral("PREISE"),
                    {{"ARTIKELNR", "A1"}, {"LISTE", 2}, {"PREIS", 1234.5}, {"ADRESSNR", 0}, {"VONDATUM", QDate(2025, 1, 6)},
                     {"BISDATUM", QDate(2025, 1, 12)}, {"AENDDATUM", QDateTime::currentDateTime()}});
    const QString xlsx = QDir(dm->ExportVerzeichnis).filePath(QStringLiteral("preise.xlsx"));
    // Removes an export from an earlier run, so that the file read at the end must have been
    // written by this test.
    QFile::remove(xlsx);
    // Answers the question for a file name with a fixed path, so no file dialog opens during the
    // export.
    DMGRID->askFileName = [&](const QString&, const QStringList&, int) { return std::optional<QString>(xlsx); };
    inWindow<TFrm_Preislisten>("Preislisten", [&](TFrm_Preislisten& w) {
        // At first the change list is on with every price list ticked.
        w.SB_Daten->click();
        // The change list accepts one price list at a time, so with all of them ticked the build
        // has to end in this prompt.
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Bei Änderunsglisten bitte nur eine Preisliste auswählen")));
        // Row 0 is the purchase price, "EK-Preis", so the row index equals the list number and i
        // == 2 leaves just price list 2 ticked.
        for (int i = 0; i < w.LB_Preislisten->count(); ++i)
            w.LB_Preislisten->item(i)->setCheckState(i == 2 ? Qt::Checked : Qt::Unchecked);
        w.CB_Kopftext->setEditText(QStringLiteral("Preise der Woche"));
        w.CB_Fusstext->setEditText(QStringLiteral("Preise ohne MwSt."));
        w.SB_Daten->click();
        ASSERT_EQ(DMQUERY->Qy_Preisliste.RecordCount(), 1) << errors.join(u'\n').toStdString();
        expectPrinted(printAll(w.SB_Drucken), "PL_Preisaenderungen.rtm",
                      {"Preisänderungen", "Preise der Woche", "Preise ohne MwSt.", "1.234,50"});
        // The normal list with only "Preisliste 2": P2 shown, EK hidden.
        w.CB_Aenderung->setChecked(false);
        w.SB_Daten->click();
        auto* grid = w.DBG_Preise;
        auto* model = static_cast<kh::db::DataSetModel*>(grid->model());
        QStringList shown;
        // Collects the headings of the visible columns. Hidden columns stay in the model, so the
        // model's column count alone would not show what the user sees.
        for (int c = 0; c < model->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                shown << model->headerData(c, Qt::Horizontal).toString();
        EXPECT_TRUE(shown.contains(QStringLiteral("P2")));
        EXPECT_FALSE(shown.contains(QStringLiteral("EK")));
        EXPECT_FALSE(shown.contains(QStringLiteral("P1")));
        EXPECT_TRUE(shown.contains(QStringLiteral("ARTIKELNUMMER")));
        // "2,50" is the article's own HA_PREIS2 of 2.5, formatted for print.
        expectPrinted(printAll(w.SB_Drucken), "PL_Preisliste.rtm", {"Preisliste", "Elstar", "1.234,50", "2,50"});
        ASSERT_TRUE(w.SB_Excel->isEnabled());
        w.SB_Excel->click();
        // The weekly table of price list 2.
        w.CB_Woche->setChecked(true);
        // Ticks a second price list beside list 2. With the change list switched off, the limit to
        // one list does not apply.
        w.LB_Preislisten->item(1)->setCheckState(Qt::Checked);
        w.SB_Daten->click();
        expectPrinted(printAll(w.SB_Drucken), "PL_Wochenpreise.rtm", {"Wochenpreise", "06.01.2025", "1.234,50"});
        w.CB_Woche->setChecked(false);
        EXPECT_EQ(w.LB_Preislisten->item(0)->text(), QStringLiteral("EK-Preis"));
        // The test had unticked this box earlier. Once the weekly table is switched off, the
        // change list must be on again.
        EXPECT_TRUE(w.CB_Aenderung->isChecked());
        // This limit and the heading added next are left behind on purpose, for the second opening
        // below to find.
        w.ED_BisWGR->setText(QStringLiteral("500"));
        w.CB_Kopftext->addItem(QStringLiteral("Sonderpreise"));
    });
    // The ranges and the text histories are kept for the next opening.
    inWindow<TFrm_Preislisten>("Preislisten", [&](TFrm_Preislisten& w) {
        EXPECT_EQ(w.ED_BisWGR->text(), QStringLiteral("500"));
        // findText gives -1 for a missing entry, so zero or more means the heading was kept.
        EXPECT_GE(w.CB_Kopftext->findText(QStringLiteral("Sonderpreise")), 0);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the export was written";
    // An .xlsx file is a ZIP archive and starts with the letters "PK". This tells a written
    // workbook from an empty file; the cells are not checked.
    EXPECT_TRUE(f.read(2) == "PK");
}

TEST_P(ProgramMasterLists, BaseAmountsMoveByEnterAndPrint)
{
    inWindow<TFrm_HASockel>("HASockel", [&](TFrm_HASockel& w) {
        kh::DBGrid* g = w.DBG_Sockel;
        g->setFocus();
        // Column 6 is the last stop of the Enter key. From there it jumps to column 2, past the
        // article and name in columns 0 and 1, and Shift+Enter takes the same way back.
        g->setCurrentIndex(g->model()->index(0, 6));
        QTest::keyClick(g, Qt::Key_Return);
        EXPECT_EQ(g->currentIndex().column(), 2) << "from \"Sockel ZU2\" to \"Ernte\"";
        QTest::keyClick(g, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(g->currentIndex().column(), 6);
        expectPrinted(printAll(w.SB_Drucken), "HAL_Sockelbetraege.rtm", {"Sockelbeträge", "Elstar", "1.234,50", "7,00"});

        // The navigator beside the print button works the same table.
        ASSERT_NE(w.DBN_Sockel, nullptr);
        EXPECT_EQ(w.DBN_Sockel->toolTip(), QStringLiteral("[F3] - spaltenspezifische Suche"));
        EXPECT_EQ(w.DBN_Sockel->dataSet(), &DMSTAMM->TB_Hauptartikel);
        EXPECT_FALSE(w.DBN_Sockel->visibleButtons().testFlag(kh::DBNavigator::Insert)) << "the grid appends no rows";

        // F3 on "Bezeichnung": the first name that begins with the answer, whatever its case.
        test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"), {{"HA_ARTIKELNUMMER", "B7"}, {"HA_BEZEICHNUNG", "BOSKOOP"}});
        kh::db::Table& t = DMSTAMM->TB_Hauptartikel;
        // The row was inserted past the open table, which has to be read again to show it. First
        // then puts the cursor at the start, so that reaching "B7" is the work of the search.
        t.Refresh();
        t.First();
        QString prompt;
        // Stands in for the input window: keeps the question and answers "bos", which must find
        // "BOSKOOP" in spite of the different case.
        w.Suchen = [&](const QString& p) {
            prompt = p;
            return QStringLiteral("bos");
        };
        // F3 searches the column of the current cell. Column 1 is the name, so the question has to
        // mention HA_BEZEICHNUNG.
        g->setCurrentIndex(g->model()->index(0, 1));
        QTest::keyClick(g, Qt::Key_F3);
        EXPECT_EQ(prompt, QStringLiteral("Suchen nach : HA_BEZEICHNUNG"));
        EXPECT_EQ(t.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed(), QStringLiteral("B7"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramMasterLists, EveryListTemplatePrintsItsRowsAndCriteria)
{
    test::insertRow(db(), QStringLiteral("LIEFER"), {{"LI_NUMMER", 70001}, {"LI_NAME1", "Gärtnerei Sommer"}, {"LI_ADRGR", 2},
                                                      {"LI_SUCHNAME", "SOMMER"}, {"LI_RABATT", 1234.5}});
    test::insertRow(db(), QStringLiteral("ADRARTIKEL"), {{"AA_TYP", "K"}, {"AA_ART", "A"}, {"AA_ADRNR", 10001}, {"AA_HARTNR", "A1"},
                                                         {"AA_PREIS", 1234.5}});
    test::insertRow(db(), QStringLiteral("LIEFERADRESSEN"), {{"LA_KDNR", 10001}, {"LA_NAME1", "Lager Süd"}, {"LA_ORT", "Potsdam"}});
    // The telephone number is text and not an amount. It must be printed as entered, "1234,50",
    // without the thousands dot the amounts receive.
    test::insertRow(db(), QStringLiteral("ANSPRECHPARTNER"), {{"AP_ADRNR", 10001}, {"AP_NAME", "Frau Kranz"}, {"AP_TELEFON", "1234,50"}});
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "ZA"}, {"KH_IND1", "3"}, {"KH_A1", "Scheck"}, {"KH_C1", 1234.5}});
    test::insertRow(db(), QStringLiteral("PFANDART"), {{"PF_NUMMER", 3}, {"PF_BEZEICHNUNG", "Holzkiste"}, {"PF_PREIS", 1234.5}});
    test::insertRow(db(), QStringLiteral("STEUER"), {{"SS_NR", 1}, {"SS_BEZ", "ermäßigt"}, {"SS_SATZ", 1234.5}});
    test::insertRow(db(), QStringLiteral("WARENGRUPPEN"), {{"WG_NR", 4}, {"WG_BEZ", "Kernobst"}, {"WG_PROVISION", 1234.5}});
    test::insertRow(db(), QStringLiteral("WAEHRUNG"), {{"WA_NR", 2}, {"WA_BEZEICHNUNG", "Zloty"}, {"WA_FAKTOR", 1234.5}});
    test::insertRow(db(), QStringLiteral("GRUENERPUNKT"), {{"GP_MATNR", "PAP"}, {"GP_MATBEZ", "Papier"}, {"GP_DMKG", 1234.5}});
    inWindow<TFrm_Stammdaten>("Stammdaten_alt", [&](TFrm_Stammdaten& w) {
        // One list to print: the tab, the entry in its choice box, the template and the texts it
        // must contain. A choice of -1 marks a tab for which no entry is picked.
        struct Case
        {
            int tab, wahl;
            const char* file;
            QStringList expected;
        };
        // Tabs 0 and 2 and entry 3 of tab 4 are left out because another test prints them. The
        // currency factor is the one value with four decimals, so 1234.5 must appear as
        // "1.234,5000".
        const Case cases[] = {
            {1, -1, "LIL_Lieferantenliste.rtm", {"Lieferantenliste", "Gärtnerei Sommer", "99999", "1.234,50"}},
            {3, 0, "AAL_Adress-Artikel.rtm", {"Adress-Artikel-Listen", "Obsthandel Meyer", "Elstar", "1.234,50"}},
            {6, -1, "ADLA_Lieferadressen.rtm", {"Lieferadressen", "Lager Süd", "Obsthandel Meyer", "99999"}},
            {7, 0, "ADAP_Ansprechpartner.rtm", {"Ansprechpartner", "Frau Kranz", "1234,50", "99999"}},
            {5, 0, "BAL_Basisdaten.rtm", {"Basisdatenlisten", "Scheck", "1.234,50"}},
            {4, 0, "STL_Pfandarten.rtm", {"Pfandarten", "Holzkiste", "1.234,50"}},
            {4, 1, "STL_Steuerschluessel.rtm", {"Steuerschlüssel", "ermäßigt", "1.234,50"}},
            {4, 2, "STL_Waehrungen.rtm", {"Währungen", "Zloty", "1.234,5000"}},
            {4, 4, "STL_Warengruppen.rtm", {"Warengruppen", "Kernobst", "1.234,50"}},
            {4, 5, "STL_DSD-Daten.rtm", {"DSD-Daten", "Papier", "1.234,50"}},
            {4, 6, "STL_Parameter.rtm", {"Parameter"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            w.PC_Tabs->setCurrentIndex(c.tab);
            // The pointer is null on tabs that have no choice box.
            if (w.reiter[c.tab].wahl) {
                // Tab 5 is chosen by its text, so the index in the table plays no part there. "ZA"
                // is the KH_ART of the "Scheck" row inserted above.
                if (c.tab == 5)
                    w.reiter[5].wahl->setCurrentText(QStringLiteral("ZA"));
                else
                    w.reiter[c.tab].wahl->setCurrentIndex(c.wahl);
            }
            if (c.tab == 3) {
                w.reiter[3].vonGruppe->setText(QStringLiteral("A"));
                w.reiter[3].bisGruppe->setText(QStringLiteral("B"));
            }
            w.SB_Daten->click();
            // Leaves the lambda at the first list that does not open, so the remaining cases are
            // not run on a window in an unclear state.
            ASSERT_TRUE(DMSTDRUCK->Qy_Daten.Active()) << errors.join(u'\n').toStdString();
            expectPrinted(printAll(w.SB_Drucken), c.file, c.expected);
        }
        // The stock table through the lists with stored selections.
        bool shown = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* s = qobject_cast<Tfrm_Stammdruck*>(&window)) {
                shown = true;
                s->FormActivate();
                // Index 6 is the stock table. No selection row is entered here, and the printed
                // amount is the AR_BESTAND of 1234.5 from the set-up.
                s->CB_Tabellen->setCurrentIndex(6);
                s->SB_Aufbereiten->click();
                expectPrinted(printAll(s->SB_Drucken), "LAG_Lagertabelle.rtm", {"Lagertabelle", "Elstar", "1.234,50"});
            }
            window.close();
        });
        w.SB_Selektionslisten->click();
        EXPECT_TRUE(shown);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramMasterLists, RouteTextsRemarksAndEnterPostToTheirTables)
{
    const QDate today = QDate::currentDate();
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "TO"}, {"KH_IND1", "01"}, {"KH_A1", "Nordtour"}, {"KH_M1", "alt"}});
    // The two remarks differ so that the edit can show which document is current. Both documents
    // are due today, as the window's dates are left unchanged.
    for (const auto& [nummer, bem] : {std::pair{4711, "Rampe"}, std::pair{4712, "Tor 2"}})
        test::insertRow(db(), QStringLiteral("BELEG"),
                        {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "L"}, {"BE_NUMMER", nummer}, {"BE_TOUR", "01"},
                         {"BE_ADRESSNR", 10001}, {"BE_NAME1", "Obsthandel Meyer"}, {"BE_LIEFDAT", today}, {"BE_BEM1", bem}});
    // Reads from the table itself and not from the window's query, which tells a posted value from
    // one that is still waiting in an edited row.
    const auto value = [&](const char* sql) { return db().selectValue(QString::fromLatin1(sql)).toString().trimmed(); };
    auto other = openSecondConnection();
    kh::db::Table sales(*other, QStringLiteral("BELEG"));
    inWindow<TFrm_Tourenliste>("Tourenplanung", [&](TFrm_Tourenliste& w) {
        // "Text1" in the pop-up editor: cancelled it leaves the route alone, taken it is written.
        kh::DBGrid* touren = w.DBG_TOUR;
        touren->setFocus();
        touren->setCurrentIndex(touren->model()->index(0, 5));
        // Cancel comes first: it must leave "alt" in the table, which is why the second pass also
        // expects the editor to open with "alt".
        for (const bool ok : {false, true}) {
            QString shown;
            test::whenShown<TFrm_TourText>([&](TFrm_TourText& d) {
                shown = d.ME_Text->toPlainText();
                d.ME_Text->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
                ok ? d.accept() : d.reject();
            });
            // F2 opens the editor for the current cell and returns once the hook has accepted or
            // rejected it, so the table can be read straight afterwards.
            QTest::keyClick(touren, Qt::Key_F2);
            EXPECT_EQ(shown, QStringLiteral("alt")) << "the text as stored";
            EXPECT_EQ(value("SELECT KH_M1 FROM KHBASIS WHERE KH_ART = 'TO'"), ok ? QStringLiteral("Zeile 1\nZeile 2") : QStringLiteral("alt"));
        }
        EXPECT_FALSE(DMSTDRUCK->Qy_Basistour.isEditing());

        // A route picked for a customer waits in the row until Enter posts it.
        w.SucheTour = [](QVariant& tour) {
            tour = QStringLiteral("02");
            return true;
        };
        w.BT_KundenTour->click();
        // The row is in edit mode with the new route, while the table still holds "01" from the
        // set-up. Both have to be true before Enter is pressed.
        ASSERT_TRUE(DMSTDRUCK->Qy_Tourkunden.isEditing());
        EXPECT_EQ(value("SELECT KD_TOUR FROM KUNDEN WHERE KD_NUMMER = 10001"), QStringLiteral("01"));
        w.DBG_TOURKUNDEN->setFocus();
        QTest::keyClick(w.DBG_TOURKUNDEN, Qt::Key_Return);
        EXPECT_FALSE(DMSTDRUCK->Qy_Tourkunden.isEditing());
        EXPECT_EQ(value("SELECT KD_TOUR FROM KUNDEN WHERE KD_NUMMER = 10001"), QStringLiteral("02"));

        // The remarks follow the current document and are written through it.
        w.SB_Daten->click();
        kh::db::Query& belege = DMSTDRUCK->Qy_TBelege;
        ASSERT_EQ(belege.RecordCount(), 2) << errors.join(u'\n').toStdString();
        w.PC_Touren->setCurrentIndex(1);
        // The checks rely on the order of the documents: 4711 with "Rampe" first, then 4712 with
        // "Tor 2".
        belege.First();
        EXPECT_EQ(w.ED_Bem1->text().trimmed(), QStringLiteral("Rampe"));
        belege.Next();
        EXPECT_EQ(w.ED_Bem1->text().trimmed(), QStringLiteral("Tor 2"));
        belege.First();
        w.ED_Bem2->setFocus();
        // Real key strokes are needed here: typing is what puts the document into edit mode, as
        // the next line checks.
        QTest::keyClicks(w.ED_Bem2, QStringLiteral("Hintereingang"));
        ASSERT_TRUE(belege.isEditing());
        // The focus moves from the remark to the grid first, because it is Enter in the grid that
        // posts the row.
        w.DBG_TOURBELEG->setFocus();
        QTest::keyClick(w.DBG_TOURBELEG, Qt::Key_Return);
        EXPECT_FALSE(belege.isEditing());
        EXPECT_EQ(value("SELECT BE_BEM2 FROM BELEG WHERE BE_NUMMER = 4711"), QStringLiteral("Hintereingang"));

        // A document the sales window holds takes no remark.
        sales.Open();
        ASSERT_TRUE(sales.Locate(QStringLiteral("BE_NUMMER"), 4712));
        sales.Edit();
        // Moves from 4711 to 4712, the document the second connection has just locked.
        belege.Next();
        // Emptied so that the first error found below is the one caused by typing into the locked
        // document.
        errors.clear();
        w.ED_Bem3->setFocus();
        QTest::keyClicks(w.ED_Bem3, QStringLiteral("x"));
        ASSERT_FALSE(errors.isEmpty()) << "the lock was reported";
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("TO-(10) "))) << errors.first().toStdString();
        sales.Cancel();
        // Drops an edit that may still be open, so the typed "x" cannot be posted when the window
        // closes.
        if (belege.isEditing())
            belege.Cancel();
    });
    EXPECT_EQ(value("SELECT BE_BEM3 FROM BELEG WHERE BE_NUMMER = 4712"), QString());
}

TEST_P(ProgramMasterLists, PriceListNavigatorMovesTheGridOverTheList)
{
    // The second article gives the list two rows, the fewest with which moving forward and back
    // can be told apart.
    test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"),
                    {{"HA_ARTIKELNUMMER", "B2"}, {"HA_BEZEICHNUNG", "Boskoop"}, {"HA_WGR", 1}, {"HA_SPERRE", false}});
    inWindow<TFrm_Preislisten>("Preislisten", [&](TFrm_Preislisten& w) {
        kh::DBNavigator* nav = w.Navigator;
        ASSERT_TRUE(nav);
        for (auto b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last})
            EXPECT_FALSE(nav->button(b)->isEnabled()) << "no list yet";
        // The change list would insist on a single ticked price list. The normal list can be built
        // with the ticks as they are.
        w.CB_Aenderung->setChecked(false);
        w.SB_Daten->click();
        kh::db::Query& liste = DMQUERY->Qy_Preisliste;
        ASSERT_EQ(liste.RecordCount(), 2) << errors.join(u'\n').toStdString();
        // The row the grid shows as current, read apart from the query's own position: the
        // navigator has to move both together.
        const auto row = [&] { return w.DBG_Preise->currentIndex().row(); };
        nav->click(DBNavigator::Last);
        EXPECT_EQ(liste.currentRow(), 1);
        EXPECT_EQ(row(), 1);
        // The cursor is on index 1, the last of two rows, so there is nothing to go forward to. On
        // index 0 the same holds for the button that goes to the first row.
        EXPECT_FALSE(nav->button(DBNavigator::Next)->isEnabled());
        nav->click(DBNavigator::Prior);
        EXPECT_EQ(row(), 0);
        EXPECT_FALSE(nav->button(DBNavigator::First)->isEnabled());
        nav->click(DBNavigator::Next);
        EXPECT_EQ(row(), 1);
        nav->click(DBNavigator::First);
        EXPECT_EQ(row(), 0);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramMasterLists, BaseAmountsKeepArticleAndNameInPlaceWhileScrolling)
{
    // Forty more rows make the grid taller than its window. The numbers are padded to two digits,
    // X00 to X39, so that they also sort correctly as text.
    for (int i = 0; i < 40; ++i)
        test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"),
                        {{"HA_ARTIKELNUMMER", QStringLiteral("X%1").arg(i, 2, 10, QChar(u'0'))}, {"HA_BEZEICHNUNG", "Sorte"}});
    inWindow<TFrm_HASockel>("HASockel", [&](TFrm_HASockel& w) {
        kh::DBGrid* g = w.DBG_Sockel;
        QTableView* fest = w.DBG_Fest;
        ASSERT_TRUE(fest);
        for (int c = 0; c < g->model()->columnCount(); ++c)
            g->setColumnWidth(c, 260);
        // Lets the layout and the scroll bars catch up with the new widths; the ranges read next
        // would otherwise be out of date.
        QCoreApplication::processEvents();
        ASSERT_GT(g->horizontalScrollBar()->maximum(), 0) << "the grid must be wider than the window";
        ASSERT_GT(g->verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(fest->isVisible());
        // The fixed part has the same columns as the grid but shows just 0 and 1, the article and
        // the name.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            EXPECT_EQ(fest->isColumnHidden(c), c >= 2) << c;
        // Two visible columns of 260 pixels each make 520.
        EXPECT_EQ(fest->width(), 520);
        const QPoint links = fest->pos();

        // Scrolled to the far right: the fixed part stays where it was,
        // showing the article of the row the grid shows beside it.
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        // Half way down, so that the rows in view are neither the first nor the last and a fixed
        // part that did not scroll along would show other rows.
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        EXPECT_EQ(fest->pos(), links);
        // A negative position means that the grid's own article column has moved out of view to
        // the left, so the article can be read only in the fixed part.
        EXPECT_LT(g->columnViewportPosition(0), 0);
        const int y = g->viewport()->height() / 2;
        // Compares the rows at the same height, on the left in the fixed part and near the right
        // edge in the grid.
        EXPECT_EQ(fest->indexAt(QPoint(10, y)).row(), g->indexAt(QPoint(g->viewport()->width() - 10, y)).row());

        // "Ernte" chosen from there is not hidden under the fixed columns.
        const int row = g->indexAt(QPoint(g->viewport()->width() - 10, y)).row();
        g->setCurrentIndex(g->model()->index(row, 2));
        // The fixed part covers the left of the grid. Scrolling the cell just into the viewport is
        // not enough; its left edge must lie at 520 pixels or beyond.
        EXPECT_GE(g->visualRect(g->currentIndex()).left(), fest->width());

        // A click on the fixed name takes that cell without scrolling the grid back.
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        const int rechts = g->horizontalScrollBar()->value();
        // Choosing "Ernte" had scrolled the grid back, so it was moved to the far right again. At
        // position 0 the comparison after the click would prove nothing.
        ASSERT_GT(rechts, 0);
        const QModelIndex name = fest->indexAt(QPoint(fest->columnViewportPosition(1) + 10, y));
        QTest::mouseClick(fest->viewport(), Qt::LeftButton, {}, fest->visualRect(name).center());
        // The click lands in the fixed part, yet the grid must take over the cell. Its name column
        // is out of view at that moment, and the scroll position still has to stay the same.
        EXPECT_EQ(g->currentIndex(), g->model()->index(name.row(), 1));
        EXPECT_EQ(g->horizontalScrollBar()->value(), rechts);

        // Widening the article column widens the fixed part.
        g->setColumnWidth(0, 300);
        // The new article column of 300 and the unchanged name column of 260 make 560.
        EXPECT_EQ(fest->width(), 560);
        EXPECT_EQ(fest->columnWidth(0), 300);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramMasterLists);

} // namespace
