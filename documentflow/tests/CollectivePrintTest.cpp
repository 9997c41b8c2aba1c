// Printing the collective and deposit invoices a run made: the copies and
// their names, which form a customer gets, the deposit lines kept apart,
// a missing form, and the printed mark set once per accepted document.
#include "documentflow/tests/DocumentPrintFixture.h"

#include "documentflow/CollectivePrint.h"
#include "documents/PositionProcedures.h"
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"
#include "documentflow/ui/TFrm_Standarddruck.h"

#include "core/testsupport/tables/StructureTables.h"
#include "core/db/StoredProc.h"
#include "core/ui/TFrm_SQL.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace kh::test {
namespace {

// Prints existing invoices through CollectivePrint, first directly and then through the
// TFrm_Sammelrechnung window, and checks what reached the printer, the preview and the print
// marks. SetUp places the three forms and a deposit invoice beside the base fixture's data. The
// preview hook replaces the window on screen and records the form and the line kinds in gezeigt
// and posarten, while printer jobs collect in jobs. Forms have to be loaded with FormulareLaden
// before printing. The window tests also redirect globals, which TearDown puts back.
class CollectivePrinting : public DocumentPrintDbTest
{
protected:
    void SetUp() override
    {
        DocumentPrintDbTest::SetUp();
        // A failed assertion or a skip in the base SetUp only leaves that function, so it has to
        // be asked for here before its members are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* v : {"VKGesamtdruck.rtm", "VKKopfpositionen.rtm", "VKPfandrechnung.rtm"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + QString::fromLatin1(v),
                                    QDir(reports).filePath(QString::fromLatin1(v))));
        // Deposit invoice 4713 beside collective invoice 4712 (article and deposit line).
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_NETTO, BE_BRUTTO, BE_DRUCKZAHL, BE_AUSGEDRUCKT) "
                                 "VALUES ('V', 'R', 4713, 10001, 'Obsthof Sonnenhang', ?, 15, 16.05, 0, ?)"),
                  {QDate(2026, 3, 2), false});
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_NETTO, "
                                 "BP_SS, BP_STSATZ, BP_ADRESSNR) "
                                 "VALUES ('V', 'R', 4713, 1, 'P', '3', 'Euro-Kiste', 10, 10, 1.5, 15, 1, 7, 10001)"));
        // Printing draws no invoice numbers, so empty services are enough for this module.
        sammel = std::make_unique<TDMSAMMEL>(db(), DocumentFlowServices{});
        sammel->OpenTables();
        druck = std::make_unique<CollectivePrint>(*sammel, *rep, *basis, [this] { return reports; });
        druck->vorschau = [this](report::Report& r) {
            // Only the file name is kept, since the directory belongs to the test.
            gezeigt << QFileInfo(r.TemplateFile).fileName();
            firmaGebunden = rep->BDEP_Firma.source() != nullptr;
            // Each preview adds two entries to posarten, the invoice lines first and the deposit
            // summary second. They are read while the preview runs, because the filter is gone
            // afterwards.
            for (kh::db::DataSet* ds : {static_cast<kh::db::DataSet*>(&sammel->Tb_BelegPosRE),
                                        static_cast<kh::db::DataSet*>(&sammel->MT_belegPosPF)}) {
                QStringList arten;
                for (ds->First(); !ds->Eof(); ds->Next())
                    arten << ds->FieldByName(QStringLiteral("BP_POSART")).asString().trimmed();
                posarten << arten.join(u',');
            }
        };
    }
    void TearDown() override
    {
        // The globals are cleared only when they point at this fixture's objects; tests without a
        // window never set them.
        if (DMREPORT == rep.get())
            DMREPORT = nullptr;
        if (DMBASIS == basis.get())
            DMBASIS = nullptr;
        // Filled only by the window tests, so an empty optional means there is nothing to restore.
        if (reportDir)
            standarddruckServices().reportVerzeichnis = *reportDir;
        // CollectivePrint was built on a reference to the module and therefore goes first.
        druck.reset();
        sammel.reset();
        DocumentPrintDbTest::TearDown();
    }
    void sammelDruck(bool on)
    {
        // This customer flag picks the form: on gives VKGesamtdruck, off gives VKKopfpositionen.
        db().exec(QStringLiteral("UPDATE KUNDEN SET KD_SAMMELREDRUCK = ? WHERE KD_NUMMER = 10001"), {on});
    }
    QVariant druckzahl(int nummer)
    {
        return value(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_BELEGART = 'R' AND BE_NUMMER = ?"), {nummer});
    }
    QStringList jobNamen() const
    {
        QStringList out;
        // The original has an empty name, and the copies are " 1.Kopie", " 2.Kopie" and so on.
        for (const DruckJob& j : jobs)
            out << j.documentName;
        return out;
    }

    std::unique_ptr<TDMSAMMEL> sammel;
    std::unique_ptr<CollectivePrint> druck;
    QStringList gezeigt, posarten;
    bool firmaGebunden = false;
    std::optional<std::function<QString()>> reportDir;
};

TEST_P(CollectivePrinting, CopiesAreNamedAndEachDocumentIsMarkedOnce)
{
    sammelDruck(true);
    ASSERT_EQ(druck->FormulareLaden(), (QStringList{QStringLiteral("G: VKGesamtdruck.rtm"),
                                                    QStringLiteral("K: VKKopfpositionen.rtm"),
                                                    QStringLiteral("P: VKPfandrechnung.rtm")}));
    // Kopien counts all printouts including the original, so 3 gives one unnamed job and two named
    // copies.
    druck->Kopien = 3;
    druck->Drucker = QStringLiteral("Laser Büro");
    druck->AlleDrucken({QStringLiteral("S-4712/10001"), QStringLiteral("P-4713/10001")});
    // All copies of one document come out before the next document starts.
    EXPECT_EQ(jobNamen(), (QStringList{QString(), QStringLiteral(" 1.Kopie"), QStringLiteral(" 2.Kopie"), QString(),
                                       QStringLiteral(" 1.Kopie"), QStringLiteral(" 2.Kopie")}));
    for (const DruckJob& j : jobs)
        EXPECT_EQ(j.printer, QStringLiteral("Laser Büro"));
    // Three printouts raise the count by one only: the mark belongs to the document, not to the
    // single copy.
    EXPECT_EQ(druckzahl(4712).toInt(), 3); // was 2
    EXPECT_EQ(druckzahl(4713).toInt(), 1);
    EXPECT_TRUE(value(QStringLiteral("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 4713")).toBool());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(CollectivePrinting, FormFollowsTheCustomerAndDepositLinesGoApartWhenAsked)
{
    struct Case
    {
        bool sammelDruck;
        bool pfandExtra;
        QString form;
        QString linien;   // the invoice's line pipeline while it prints
    };
    // The last case differs from the first only in PfandExtra, which takes the deposit line out of
    // the invoice lines but leaves the form the same.
    const Case cases[] = {
        {true, false, QStringLiteral("VKGesamtdruck.rtm"), QStringLiteral("A,P")},
        {false, false, QStringLiteral("VKKopfpositionen.rtm"), QStringLiteral("A,P")},
        {true, true, QStringLiteral("VKGesamtdruck.rtm"), QStringLiteral("A")},
    };
    druck->FormulareLaden();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.toStdString() + (c.pfandExtra ? " extra" : ""));
        sammelDruck(c.sammelDruck);
        gezeigt.clear();
        posarten.clear();
        // The invoice already has a print count of 2, so each reprint asks first and needs a yes
        // to go on.
        prompts.answerYes = true;
        druck->PfandExtra = c.pfandExtra;
        // The false sends the document to the preview; with true it would go to the printer.
        ASSERT_TRUE(druck->Nachdrucken(QStringLiteral("S-4712/10001"), false));
        ASSERT_EQ(gezeigt, QStringList{c.form});
        // The deposit summary holds P in all three cases, whether or not the deposit line also
        // stays among the invoice lines.
        EXPECT_EQ(posarten, (QStringList{c.linien, QStringLiteral("P")}));
        EXPECT_FALSE(sammel->Tb_BelegPosRE.Filtered()) << "the filter is off after printing";
    }
    EXPECT_TRUE(jobs.isEmpty());
    // A preview counts as a printing too: 2 at the start plus three cases makes 5.
    EXPECT_EQ(druckzahl(4712).toInt(), 5);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie den Beleg 4712 nochmal drucken !")));

    // The deposit invoice prints with its own form and still finds the company.
    gezeigt.clear();
    ASSERT_TRUE(druck->Nachdrucken(QStringLiteral("P-4713/10001"), false));
    EXPECT_EQ(gezeigt, QStringList{QStringLiteral("VKPfandrechnung.rtm")});
    // PfandExtra is still on from the last case here, and the company data must be bound for the
    // deposit form as well.
    EXPECT_TRUE(firmaGebunden);
    EXPECT_EQ(druckzahl(4713).toInt(), 1);

    prompts.answerYes = false;
    gezeigt.clear();
    // After a no, nothing is shown or printed and the count stays at 5.
    druck->Nachdrucken(QStringLiteral("S-4712/10001"), true);
    EXPECT_TRUE(gezeigt.isEmpty());
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(druckzahl(4712).toInt(), 5);
}

TEST_P(CollectivePrinting, MissingDepositFormRefusesReprint)
{
    // The form has to be gone before FormulareLaden, which is where its absence is noticed.
    ASSERT_TRUE(QFile::remove(QDir(reports).filePath(QStringLiteral("VKPfandrechnung.rtm"))));
    const QStringList liste = druck->FormulareLaden();
    EXPECT_EQ(liste.value(2), QStringLiteral("P:  nicht vorhanden !"));
    EXPECT_TRUE(druck->FormularFehlt());
    prompts.texts.clear(); // loading already named the missing file
    // The collective invoice does not use the deposit form, yet it is refused: one missing form
    // blocks reprinting as a whole.
    EXPECT_FALSE(druck->Nachdrucken(QStringLiteral("S-4712/10001"), true));
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Korrigieren Sie die Formulareinstellungen !")});
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(druckzahl(4712).toInt(), 2);
}

TEST_P(CollectivePrinting, UnknownEntriesAndRefusedJobsLeaveDocumentsUnmarked)
{
    druck->FormulareLaden();
    // The first entry fails on the customer, the second on the document number. Each gives its own
    // message, and the first does not stop the second.
    druck->AlleDrucken({QStringLiteral("S-4712/99999"), QStringLiteral("S-9999/10001")});
    EXPECT_EQ(prompts.texts, (QStringList{QStringLiteral("Kundennummer 99999 nicht gefunden"),
                                          QStringLiteral("Belegnummer 9999 nicht gefunden")}));
    EXPECT_TRUE(jobs.isEmpty());

    // Stands in for a printer that refuses the job. The exception must leave AlleDrucken before
    // the mark is set, so the count remains 2.
    printerAccess().print = [](const report::ReportDocument&, const DruckJob&) {
        throw std::runtime_error("Drucker offline");
    };
    EXPECT_ANY_THROW(druck->AlleDrucken({QStringLiteral("S-4712/10001")}));
    EXPECT_EQ(druckzahl(4712).toInt(), 2);
    EXPECT_FALSE(value(QStringLiteral("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 4712")).toBool());
}

// Closes the notices the window shows while it opens.
class NoticeCloser
{
public:
    NoticeCloser()
    {
        // A modal notice blocks the test in its own event loop, where the timer still fires; every
        // 20 ms it closes the notice on top. The invoice window is spared by its object name.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                if (w->objectName() != QLatin1String("Frm_Sammelrechnung"))
                    w->close();
        });
        m_timer.start();
    }

private:
    // Closing ends with the object's lifetime, so a test that wants to read a dialog must destroy
    // the closer first.
    QTimer m_timer;
};

TEST_P(CollectivePrinting, WindowReprintsTheChosenDocumentAndOffersImmediatePrintOnlyWithAllForms)
{
    struct Case
    {
        bool pfandFormDa;
        bool sofortDruckMoeglich;
        QStringList jobs;
    };
    // The order matters: the second case deletes the deposit form, and it is not put back.
    const Case cases[] = {
        {true, true, {QString(), QStringLiteral(" 1.Kopie")}},
        {false, false, {}},
    };
    // Saved before it is replaced, so TearDown can restore it even when an assertion ends the test
    // early.
    reportDir = standarddruckServices().reportVerzeichnis;
    standarddruckServices().reportVerzeichnis = [this] { return reports; };
    // The window takes only the module and the INI path, so the report objects are supplied
    // through these globals.
    DMREPORT = rep.get();
    DMBASIS = basis.get();
    // A daily collective-invoice customer: the window lists it at opening.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_SAMMELRECHNUNG = 1 WHERE KD_NUMMER = 10001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pfandFormDa ? "all forms" : "deposit form missing");
        if (!c.pfandFormDa) {
            ASSERT_TRUE(QFile::remove(QDir(reports).filePath(QStringLiteral("VKPfandrechnung.rtm"))));
        }
        jobs.clear();
        prompts.texts.clear();
        NoticeCloser closer;
        TFrm_Sammelrechnung w(*sammel, tempDir() + QStringLiteral("/KISTENHOF.INI"));
        w.show();
        w.FormActivate();
        ASSERT_EQ(w.LB_Form->count(), 3);
        EXPECT_EQ(w.LB_Form->item(2)->text(),
                  c.pfandFormDa ? QStringLiteral("P: VKPfandrechnung.rtm") : QStringLiteral("P:  nicht vorhanden !"));
        EXPECT_EQ(w.CB_SofortDruck->isEnabled(), c.sofortDruckMoeglich);
        // Printing needs a chosen document: the button is off until a row in LB_Belege is
        // selected.
        EXPECT_FALSE(w.BB_Drucker->isEnabled());
        w.LB_Belege->addItem(QStringLiteral("S-4712/10001"));
        w.LB_Belege->setCurrentRow(0);
        EXPECT_TRUE(w.BB_Drucker->isEnabled());
        // Two printouts are the original and " 1.Kopie". Without the deposit form the click yields
        // the refusal and no job.
        w.SE_Kopien->setValue(2);
        w.BB_Drucker->click();
        EXPECT_EQ(jobNamen(), c.jobs) << prompts.texts.join(u'|').toStdString() << errors.join(u'|').toStdString();
        EXPECT_EQ(prompts.texts.contains(QStringLiteral("Korrigieren Sie die Formulareinstellungen !")), !c.pfandFormDa);
        w.close();
    }
    // The count goes from 2 to 3 over both cases, as the refused click leaves no mark.
    EXPECT_EQ(druckzahl(4712).toInt(), 3) << "one mark for the one reprint";
}

// Answers yes to everything but the question before immediate printing.
class PrintQuestionPrompts : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // Plain notices offer no Yes button and are confirmed with OK.
        if (!(buttons & PromptYes))
            return PromptOk;
        // Only the closing question can be answered no, and only when drucken is false. It is
        // recognised by its opening words, as the number of documents follows them.
        return text.startsWith(QStringLiteral("Belegerstellung beendet.")) && !drucken ? PromptNo : PromptYes;
    }
    QStringList texts;
    bool drucken = true;
};

TEST_P(CollectivePrinting, ImmediatePrintingAsksFirstAndPrintsOnlyOnYes)
{
    reportDir = standarddruckServices().reportVerzeichnis;
    standarddruckServices().reportVerzeichnis = [this] { return reports; };
    DMREPORT = rep.get();
    DMBASIS = basis.get();
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_SAMMELRECHNUNG = 1 WHERE KD_NUMMER = 10001"));
    // Gives the fixture's documents currency 1 at factor 1, the same values the delivery notes
    // below are inserted with.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_WAEHRKZ = 1, BE_WAEHRFAKT = 1"));
    // The run moves lines with their supplements and writes its protocol.
    createTables(db(), {"BELEGPOSZ", "PROTOKOLL"});
    registerPositionProcedures(kh::db::ProcedureRegistry::global());
    const QString frage = QStringLiteral("Belegerstellung beendet. Es wurden 1 erstellt.\nWollen Sie die Belege jetzt drucken !");
    qint64 naechste = 9000;
    DocumentFlowServices s;
    // The counter is captured by reference and outlives both runs: the yes pass gets 9000, the no
    // pass 9001.
    s.neueBelegNummer = [&naechste](const QString&, const QString&, qint64& n) {
        n = naechste++;
        return true;
    };
    for (const bool ja : {true, false}) {
        SCOPED_TRACE(ja ? "yes" : "no");
        // Each pass needs its own delivery note, since a run uses up the notes it invoices.
        const qint64 lieferschein = ja ? 601 : 602;
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_NETTO, BE_BRUTTO, BE_WAEHRKZ, BE_WAEHRFAKT) "
                                 "VALUES ('V', 'L', ?, 10001, 'Obsthof Sonnenhang', ?, 20, 21.4, 1, 1)"),
                  {lieferschein, QDate(2026, 3, 2)});
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_NETTO, "
                                 "BP_SS, BP_STSATZ, BP_ADRESSNR) "
                                 "VALUES ('V', 'L', ?, 1, 'A', 'A1', 'Äpfel', 10, 10, 2, 20, 1, 7, 10001)"),
                  {lieferschein});
        jobs.clear();
        PrintQuestionPrompts antworten;
        antworten.drucken = ja;
        // The replacement lives only for this pass, so the fixture's prompts are put back before
        // it goes out of scope.
        setPrompts(&antworten);
        // A separate module is needed because the fixture's own one has no number service and
        // could not create invoices.
        TDMSAMMEL lauf(db(), s);
        {
            auto closer = std::make_unique<NoticeCloser>();
            TFrm_Sammelrechnung w(lauf, tempDir() + QStringLiteral("/KISTENHOF.INI"));
            w.show();
            w.FormActivate();
            ASSERT_TRUE(w.CB_SofortDruck->isEnabled());
            w.CB_SofortDruck->setChecked(true);
            // button(2) looks up the group's id 2, not the third button in the layout.
            w.Auswahl->button(2)->click();
            w.SB_ErzeugenClick();
            ASSERT_EQ(w.LB_Belege->count(), 1) << antworten.texts.join(u'|').toStdString();
            EXPECT_TRUE(antworten.texts.contains(frage)) << antworten.texts.join(u'|').toStdString();
            // The closing message without the question must not appear as well, as immediate
            // printing is switched on.
            EXPECT_FALSE(antworten.texts.contains(QStringLiteral("Belegerstellung beende. Es wurden 1 erstellt.")));
            // All forms are there and the run made a document: it can be printed again.
            EXPECT_TRUE(w.BB_Drucker->isEnabled());
            EXPECT_TRUE(w.BB_Bildschirm->isEnabled());
            // "Protokoll": the run log in the script window.
            closer.reset();
            QString titel, text;
            // Queued before the click because BB_ProtokollClick blocks while the modal window is
            // open. The lambda runs inside that window's event loop, reads title and text, and
            // closes it so the call can return.
            QTimer::singleShot(0, [&] {
                if (auto* sql = qobject_cast<TFrm_SQL*>(QApplication::activeModalWidget())) {
                    titel = sql->windowTitle();
                    text = sql->Memo->toPlainText();
                    sql->close();
                }
            });
            w.BB_ProtokollClick();
            EXPECT_EQ(titel, QStringLiteral("SQL -[***]"));
            // The memo shows the log unchanged, one entry per line.
            EXPECT_EQ(text.split(u'\n'), lauf.Protokoll);
            w.close();
        }
        setPrompts(&prompts);
        EXPECT_EQ(jobs.size(), ja ? 1 : 0);
        // naechste already points at the next free number, so one less is the invoice this pass
        // created. It is marked once after a yes and stays at 0 after a no.
        EXPECT_EQ(druckzahl(int(naechste - 1)).toInt(), ja ? 1 : 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

KH_INSTANTIATE_DB_TEST(CollectivePrinting);

} // namespace
} // namespace kh::test
