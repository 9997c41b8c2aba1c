// KHDSD on both engines: the view of the packaging sold, the two statements
// with every bound from a criterion, the value row, and the window as the
// program builds it, with only the login, the print dialog, the file dialog
// and the pick lists replaced.
#include "exchange/khdsd/rules/DsdMeldung.h"
#include "exchange/khdsd/ui/TFrm_GruenerPunkt.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/Currency.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/ReportDevices.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMQUERY.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khdsd;

namespace {

// Stands in for the message boxes: registers itself as the prompt handler while it lives, records
// each text and answers by ja. A test declares it before the window whose questions it is to
// answer.
class Answers : public Prompts
{
public:
    Answers() { setPrompts(this); }
    ~Answers() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // The button flags are tested in this order, so a question offering both Yes and Cancel
        // gets Yes or No, never Cancel. A plain notice falls through to OK.
        if (buttons & PromptYes)
            return ja ? PromptYes : PromptNo;
        if (buttons & PromptCancel)
            return ja ? PromptOk : PromptCancel;
        return PromptOk;
    }
    QStringList texts;
    bool ja = true;
};

// Seeds a tenant with two materials and six documents, of which only documents 1 and 2 fall within
// the criteria in k. The tests start from k and change single bounds.
class Dsd : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the tables are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"BELEG", "BELEGPOS", "GRUENERPUNKT", "KHBASIS", "PROTOKOLL"}, "12-Kunden");
        if (HasFatalFailure())
            return;
        test::createViews(db(), {"DSD000"});
        test::insertRow(db(), "GRUENERPUNKT", {{"GP_MATNR", "PAP"}, {"GP_MATBEZ", "Papier"}});
        test::insertRow(db(), "GRUENERPUNKT", {{"GP_MATNR", "KST"}, {"GP_MATBEZ", "Kunststoff"}});
        const QDate m(2024, 3, 5);
        // Invoice of customer 10001 (address group 3): 4 colli at 0.250 kg and 0.3333 per kg: 1.00 kg, 0.33.
        doc("R", 1, 10001, 3, m, {{"PAP", 4, 0.25, "0.3333", 2, 10}, {"KST", 3, 0.5, "1.10", 5, 3}});
        // A credit note counts negative; the last day of the range and customer "bis" are included.
        doc("G", 2, 20000, 3, QDate(2024, 3, 31), {{"PAP", 2, 0.25, "0.3333", 2, 4}});
        // Not listed: a cancelled invoice, a delivery note, a line without material, a line of April.
        doc("R", 3, 10001, 3, m, {{"PAP", 100, 1, "1", 2, 100}}, true);
        // The documents that must stay out carry 100 colli at 1 kg, so one let in by mistake shows
        // at once: PAP would have 102 colli instead of 2.
        doc("L", 4, 10001, 3, m, {{"PAP", 100, 1, "1", 2, 100}});
        doc("R", 5, 10001, 3, m, {{"", 100, 1, "1", 2, 100}});
        doc("R", 6, 10001, 3, QDate(2024, 4, 1), {{"PAP", 100, 1, "1", 2, 100}});
        k.vonDatum = QDate(2024, 3, 1);
        k.bisDatum = QDate(2024, 3, 31);
        // Exactly the customer of the credit note, so an exclusive upper bound would lose it; the
        // default 999999 would not show that.
        k.bisKunde = "20000";
    }

    // One position of a document: colli, kilograms per collo, charge per kilogram, goods group and
    // quantity. The charge is a text so that it reaches Currency without passing through a double.
    struct Line
    {
        const char* mat;
        double kolli, gewicht;
        const char* entgelt;
        int wgr;
        double menge;
    };
    // Writes the header row and its positions, numbered from 1 and tied to the header by the same
    // kind, type and number. Each charge text must parse, as the result is dereferenced directly.
    void doc(const char* ba, qint64 nr, qint64 adresse, int adrgr, const QDate& d, const std::vector<Line>& lines,
             bool storno = false)
    {
        test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", ba}, {"BE_NUMMER", nr},
                                        {"BE_ADRESSNR", adresse}, {"BE_ADRGR", adrgr}, {"BE_DATUM", d},
                                        {"BE_STORNO", storno}});
        int pos = 0;
        for (const Line& l : lines)
            test::insertRow(db(), "BELEGPOS",
                            {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", ba}, {"BP_BELEGNUMMER", nr}, {"BP_POSNR", ++pos},
                             {"BP_POSART", "A"}, {"BP_DSDNR", l.mat}, {"BP_KART_ANZAHL", l.kolli},
                             {"BP_DSDFAKT", l.gewicht}, {"BP_DSDPREIS", QVariant::fromValue(*Currency::parse(l.entgelt))},
                             {"BP_WGR", l.wgr}, {"BP_MENGE", l.menge}, {"BP_LMENGE", l.menge * 2}});
    }

    DsdKriterien k;
};

TEST_P(Dsd, SummedPerMaterialWithInclusiveBoundsAndCreditNotesNegative)
{
    TDMQUERY q(db());
    // Goes before Aufbereiten, which takes its statement from the module's SH_DSD3 or SH_DSD4.
    q.LoadSQLScripte();
    Aufbereiten(q, Modus::SummeJeMaterialart, k);
    kh::db::Query& r = q.Qy_GruenerPunkt;
    struct Row
    {
        const char* mat;
        const char* bezeichnung;
        double kolli, gewicht;
        const char* betrag;
    };
    // PAP: 4 - 2 colli, 1.0 - 0.5 kg, 0.33 - 0.17 (each line to the cent); KST: 3 colli, 1.5 kg, 1.65.
    const Row expected[] = {{"KST", "Kunststoff", 3, 1.5, "1.65"}, {"PAP", "Papier", 2, 0.5, "0.16"}};
    int i = 0;
    for (r.First(); !r.Eof(); r.Next(), ++i) {
        // Stops before a third row would read past the expected array; the count after the loop
        // catches too few rows.
        ASSERT_LT(i, 2);
        SCOPED_TRACE(expected[i].mat);
        EXPECT_EQ(r.FieldByName("MatNr").asString().trimmed(), expected[i].mat);
        EXPECT_EQ(r.FieldByName("Bezeichnung").asString().trimmed(), expected[i].bezeichnung);
        // Exact comparison works because 0.25 and 0.5 and their sums have exact binary values.
        EXPECT_DOUBLE_EQ(r.FieldByName("Kolli").asFloat(), expected[i].kolli);
        EXPECT_DOUBLE_EQ(r.FieldByName("Gewicht").asFloat(), expected[i].gewicht);
        // Shows that rounding is done per line: 0.3333 becomes 0.33 and 0.16665 becomes 0.17,
        // leaving 0.16. Rounding only the difference 0.16665 would give 0.17.
        EXPECT_EQ(r.FieldByName("Betrag").asCurrency(), *Currency::parse(expected[i].betrag));
    }
    EXPECT_EQ(i, 2);

    // Single rows; a bound one below the customer leaves the credit note out.
    k.bisKunde = "19999";
    Aufbereiten(q, Modus::Einzelpositionen, k);
    // The PAP and KST lines of invoice 1 remain. r refers to the module's query, so it sees each
    // new result.
    EXPECT_EQ(r.RecordCount(), 2);
    // Drops the PAP line of group 2 and keeps the KST line of group 5.
    k.vonWgr = "3";
    Aufbereiten(q, Modus::Einzelpositionen, k);
    EXPECT_EQ(r.RecordCount(), 1);
}

TEST_P(Dsd, ACriterionThatIsNoNumberLeavesTheResultClosed)
{
    TDMQUERY q(db());
    q.LoadSQLScripte();
    Aufbereiten(q, Modus::SummeJeMaterialart, k);
    // The result must be open first, otherwise finding it closed below would prove nothing.
    ASSERT_TRUE(q.Qy_GruenerPunkt.Active());
    k.bisAdrGr = "12a";
    EXPECT_THROW(Aufbereiten(q, Modus::SummeJeMaterialart, k), std::invalid_argument);
    EXPECT_FALSE(q.Qy_GruenerPunkt.Active());
    // A value that would widen the statement stays a value.
    k.bisAdrGr = "9999";
    // With bisAdrGr valid again, this text alone causes the throw; StrToInt refuses it before any
    // statement is set.
    k.vonKunde = "0 OR 1=1";
    EXPECT_THROW(Aufbereiten(q, Modus::SummeJeMaterialart, k), std::invalid_argument);
}

// The window through the program's own making, by keys and buttons.
TEST_P(Dsd, TheWindowPreparesPrintsAndExports)
{
    // Neither module is passed to createDsdWindow, yet the results are read from them below, so
    // both are made before the window and outlive it.
    TDMQUERY query(dm->DB());
    TDMGLOBAL global;
    Answers answers;
    QStringList errors;
    const auto savedError = uiServices().reportError;
    uiServices().reportError = [&](const QString& m, const QString&) { errors << m; };
    DsdWindowHooks hooks;
    int logins = 0;
    // Counts and refuses, so an unexpected login could not pass unnoticed.
    hooks.login = [&](QString&, QString&) { ++logins; return false; };
    QStringList picked;
    hooks.pick = [&](const QString& list) -> std::optional<QString> {
        picked << list;
        return QStringLiteral("20000");
    };
    QString printedMask, printedTitle, pdf;
    // -1 stands for a closed result, as distinct from an open one with 0 rows.
    int printedRows = -1;
    hooks.print = [&](kh::db::DataSet& data, const QString& mask, const QString& title) {
        printedMask = mask;
        printedTitle = title;
        printedRows = data.Active() ? data.RecordCount() : -1;
        if (!data.Active())
            return;
        // The shipped template to PDF, with the value row as the header shows it.
        report::DataSetSource source(data);
        report::Pipeline daten{"BDEPDaten"}, werte{"BDEPWerte"};
        daten.setSource(&source);
        werte.setSource(&global.Qy_Werte);
        report::Report r;
        r.Pipelines.add(&daten);
        r.Pipelines.add(&werte);
        r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/GP_DSD-Meldung.rtm"));
        pdf = tempDir() + "/dsd.pdf";
        report::writeReportPdf(r.Generate(), pdf);
    };
    const QString xlsx = tempDir() + "/dsd.xlsx";
    hooks.exportFile = [&](const QString&) { return std::optional<QString>(xlsx); };

    auto w = createDsdWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(w->created());
    ASSERT_TRUE(w->activate()) << errors.join('\n').toStdString();
    EXPECT_EQ(logins, 0) << "ANNA is logged in here with the right of the menu entry";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DSD-Meldung - Obsthof Müller - ANNA"));
    EXPECT_FALSE(w->DBG_Daten->isVisible());
    EXPECT_FALSE(w->BB_Drucken->isEnabled());
    // Before any preparation: the export asks for it; the print dialog opens on the closed result.
    w->BB_Export->click();
    EXPECT_EQ(answers.texts.last(), QStringLiteral("Daten bitte erst aufbereiten !"));
    // The button is still disabled, so it is enabled by hand to reach the print path with a closed
    // result. As printedRows starts at -1 anyway, the mask and title are what prove the hook ran.
    w->BB_Drucken->setEnabled(true);
    w->BB_Drucken->click();
    EXPECT_EQ(printedMask, QStringLiteral("GP_*.rtm"));
    EXPECT_EQ(printedTitle, QStringLiteral("Listen DSD"));
    EXPECT_EQ(printedRows, -1);

    w->DE_Von->setDate(QDate(2024, 3, 1));
    w->DE_Bis->setDate(QDate(2024, 3, 31));
    w->E_BisKunde->setFocus();
    QTest::keyClick(w->E_BisKunde, Qt::Key_F4);
    EXPECT_EQ(picked, QStringList{"Kunden"});
    EXPECT_EQ(w->E_BisKunde->text(), QStringLiteral("20000"));
    w->findChild<QToolButton*>("SB_E_VonWGR")->click();
    EXPECT_EQ(picked.last(), QStringLiteral("WGR"));
    // The pick hook answers 20000 for every list; as the lower goods group that would shut out the
    // seeded groups 2 and 5.
    w->E_VonWGR->setText("0");

    answers.ja = false;
    w->DatenaufbereitungAct->trigger();
    EXPECT_EQ(answers.texts.last(), QStringLiteral("Soll die Aufbereitung gestartet werden ?"));
    EXPECT_FALSE(query.Qy_GruenerPunkt.Active()) << "No prepares nothing";
    // Position 6 is the seventh name that WerteBerechnen sets, so the value row was written
    // although the answer was No.
    EXPECT_EQ(global.Qy_Werte.fieldNames().value(6), QStringLiteral("VonKunde")) << "the value row is refreshed";
    answers.ja = true;
    w->DatenaufbereitungAct->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The test never calls show, so this asks whether the grid would be visible along with its
    // window.
    EXPECT_TRUE(w->DBG_Daten->isVisibleTo(w.get()));
    // One row per material, KST and PAP; single positions would give three.
    EXPECT_EQ(w->DBG_Daten->model()->rowCount(), 2);
    EXPECT_TRUE(w->BB_Drucken->isEnabled());

    w->BB_Drucken->click();
    EXPECT_EQ(printedRows, 2);
    const QString text = test::pdfText(pdf);
    // Amounts appear with a decimal comma, and 1,81 is the total of 1,65 and 0,16.
    for (const char* e : {"DSD-Meldung", "01.03.2024", "31.03.2024", "20000", "Kunststoff", "1,65", "Papier", "0,16", "1,81"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();

    w->BB_Export->click();
    EXPECT_EQ(answers.texts.last(), QStringLiteral("Daten wurden exportiert"));
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive and so begins with these two letters.
    EXPECT_EQ(f.read(2), QByteArray("PK"));

    // A criterion that is no number: the tagged message, the result closed.
    w->E_BisAGR->setText("12a");
    w->DatenaufbereitungAct->trigger();
    // The list was empty after the good run, so the one entry comes from this criterion.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("GP-(4)"))) << errors[0].toStdString();
    EXPECT_FALSE(query.Qy_GruenerPunkt.Active());
    EXPECT_FALSE(w->BB_Drucken->isEnabled());

    w->DiskettenausgabeAct->trigger();
    EXPECT_EQ(answers.texts.last(), QStringLiteral("Programm noch nicht verfügbar!"));
    // The window goes before the error handler is put back, while the locals its hooks refer to
    // still exist.
    w.reset();
    uiServices().reportError = savedError;
}

TEST_P(Dsd, StartWithoutArgumentsEnds)
{
    TDMQUERY query(dm->DB());
    TDMGLOBAL global;
    Answers answers;
    auto w = createDsdWindow(*dm, {}, {});
    EXPECT_FALSE(w->created());
    // value(0) gives an empty string if nothing was recorded, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(answers.texts.value(0), QStringLiteral("Programm kann nur aus KISTENHOF gestartet werden !"));
}

// Without this the TEST_P bodies would be compiled but have no engine to run on.
KH_INSTANTIATE_DB_TEST(Dsd);

} // namespace
