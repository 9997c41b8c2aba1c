// The document journal, the turnover statistics, the revenue list and the
// customer and supplier turnover in the main program on both engines, opened
// through their menu entries as the program's wiring builds them, each list
// printed to PDF through the print dialog with its shipped template.
#include "program/tests/ProgramWindowsFixture.h"

#include "core/db/ReadingLogin.h"
#include "core/db/Field.h"
#include "core/report/Report.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Drucken.h"
#include "masterdata/TDMQUERY.h"
#include "stock/lists/TDMKLUMSATZ.h"
#include "stock/lists/TDMSTATISTIK.h"
#include "stock/lists/ui/TFrm_Beleglisten.h"
#include "stock/lists/ui/TFrm_KundenUmsatz.h"
#include "stock/lists/ui/TFrm_UStatistik.h"
#include "stock/lists/ui/TFrm_erloese.h"

#include <QAction>
#include <QApplication>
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
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kh;

namespace {

// Seeds one small set of documents dated today, opens each list window through its menu entry and
// checks the same figures three times over: in the window's data set, in its controls and in the
// text of the printed PDF. The amounts are chosen so that kinds which must be left out would
// change the totals. Windows run inside inWindow, and printing opens a second modal dialog from
// within, which print() answers. Every seeded row and expected date uses this one constant.
// Dialogs a test cannot operate, such as the statement editor and the file choice, are replaced
// through the windows' function members.
const QDate kHeute = QDate::currentDate();

class ProgramStatisticsLists : public test::ProgramWindowsTest
{
protected:
    ProgramStatisticsLists() : ProgramWindowsTest({}) {}
    // Views, the reading login, the template files and the documents build on the logged-in
    // program, so they follow it. The files go to the installation folder first and from there to
    // the tenant, the same way a new tenant receives them.
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        test::createViews(db(), {QStringLiteral("BELEGJOURNAL"), QStringLiteral("ERLOESE")});
        // The role for reading statements is a PostgreSQL matter; its name is derived from the
        // current database, so the database has to be asked first.
        if (isPostgres()) {
            ASSERT_TRUE(kh::db::setUpReadingLogin(
                db(), kh::db::readingLoginName(db().selectValue(QStringLiteral("SELECT current_database()")).toString())));
        }
        // The opener is shared by the whole process. It is saved and replaced with a function that
        // does nothing, so a finished PDF does not start a viewer during the test.
        m_open = report::Report::openDocument();
        report::Report::openDocument() = [](const QString&) {};
        // The shipped templates and statement files as the installation holds
        // them, given to the tenant as a new tenant gets them.
        for (const char* sub : {"reports", "sql"}) {
            const QDir shipped(QStringLiteral(KH_SOURCE_DIR "/data/") + QLatin1String(sub));
            // The folder names are turned to upper case, so "reports" is installed as
            // FACTUR/REPORTS/ and "sql" as FACTUR/SQL/.
            const QString installed = program + QStringLiteral("FACTUR/") + QString::fromLatin1(sub).toUpper() + u'/';
            QDir().mkpath(installed);
            for (const QString& file : shipped.entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(shipped.filePath(file), installed + file)) << file.toStdString();
        }
        reorg.CopyReportundSQL(dm->MandantVerzeichnis);
        // Proves that the files reached the tenant's folder; the statistics tests would otherwise
        // fail later with a message about missing scripts.
        ASSERT_TRUE(QFile::exists(dm->SQLVerzeichnis + TDMSTATISTIK::dateiName(0))) << dm->SQLVerzeichnis.toStdString();
        QDir().mkpath(dm->ExportVerzeichnis);

        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_WGR) VALUES ('A1', 'Elstar', 1)"));
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_DEKPREIS) VALUES ('A1', 'Elstar', 2)"));
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT) VALUES (10000, 'Obsthof Berger', 'Hamburg')"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_ORT) VALUES (70000, 'Gemüse Adler', 'Kiel')"));
        // today: purchase invoice 10 at 2.345; sales invoice 4, credit note 1,
        // delivery note 2 at 3.00; an offer of 5; a stock batch receipt of 2
        doc("E", "R", 1, 70000, 10, 2.345, 1);
        doc("V", "R", 2, 10000, 4, 3, -1);
        doc("V", "G", 3, 10000, 1, 3, 1);
        doc("V", "L", 4, 10000, 2, 3, -1);
        doc("V", "N", 5, 10000, 5, 3, -1);
        // The stock receipt has no header, just a line. BELEG therefore holds five documents while
        // BELEGPOS holds six lines, and the journal test counts on the five.
        doc("L", "Z", 6, 0, 2, 0, 1, false);
    }
    void TearDown() override
    {
        // SetUp may have ended before the opener was saved; restoring the empty member would then
        // wipe out the real one.
        if (m_open)
            report::Report::openDocument() = m_open;
        ProgramWindowsTest::TearDown();
    }
    // Writes a document with a single line, whose quantity also serves as its number of packages.
    // Amounts are stored unsigned, even for a credit note: number 3 has net 3.00, and the lists
    // have to turn it negative themselves. Only the open amount BE_OP carries the sign. Gross is
    // net with 7 percent added, so 12.00 becomes 12.84.
    void doc(const char* kz, const char* art, qint64 nr, qint64 adresse, double menge, double preis, int lagfakt,
             bool kopf = true)
    {
        const double netto = menge * preis;
        if (kopf)
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM,"
                                     " BE_LIEFDAT, BE_NETTO, BE_BRUTTO, BE_NETTO1, BE_STSATZ1, BE_OP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 7, ?)"),
                      {QString::fromLatin1(kz), QString::fromLatin1(art), nr, adresse,
                       adresse == 70000 ? QStringLiteral("Gemüse Adler") : QStringLiteral("Obsthof Berger"), kHeute, kHeute, netto,
                       netto * 1.07, netto, art == QLatin1String("G") ? -netto : netto});
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART,"
                                 " BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS,"
                                 " BP_WARENWERT, BP_NETTO, BP_LAGFAKT, BP_DATUM, BP_LIEFDAT, BP_WGR, BP_PREISART, BP_EKPREIS)"
                                 " VALUES (?, ?, ?, 1, 'A', 'A1', 'Elstar', ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 2)"),
                  {QString::fromLatin1(kz), QString::fromLatin1(art), nr, adresse, menge, menge, preis, netto, netto, lagfakt,
                   kHeute, kHeute});
    }
    // Clicks the window's print button, prints the dialog's first template
    // to PDF and answers the PDF's text; the templates offered in offered.
    QString print(QAbstractButton* button, QStringList* offered = nullptr)
    {
        const QString pdf = dm->ExportVerzeichnis + QStringLiteral("LISTE_.pdf");
        // The file name is the same for every list, so an earlier print is removed first;
        // otherwise a print that failed would be judged by the previous list's text.
        QFile::remove(pdf);
        bool driven = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* d = qobject_cast<TFrm_Drucken*>(&window)) {
                // A question from the dialog counts as an error here: its text is recorded, and
                // the test's final check on the error list reports it.
                d->ask = [this](const QString& text, std::uint8_t, std::uint8_t) {
                    errors << text;
                    return std::int16_t(0);
                };
                // The template list is filled on activation. That is done by hand only if it has
                // not happened yet, so the names are not loaded twice.
                if (d->LB_Formulare->count() == 0)
                    d->FormActivate();
                if (offered)
                    for (int i = 0; i < d->LB_Formulare->count(); ++i)
                        *offered << d->LB_Formulare->item(i)->text();
                d->LB_Formulare->setCurrentRow(0);
                d->BB_PDF->click();
                driven = true;
            }
            window.close();
        });
        button->click();
        // Without this a button that opened no print dialog would show up merely as missing text.
        EXPECT_TRUE(driven);
        QProcess p;
        // The dash as output file makes pdftotext write to standard output, and -layout keeps the
        // columns of a list side by side.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    }
    static void expectText(const QString& text, std::initializer_list<const char*> parts)
    {
        // The parts are read as UTF-8 because of the umlauts, and each missing one is reported
        // with the full text, without stopping at the first.
        for (const char* part : parts)
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    }
    std::function<void(const QString&)> m_open;
};

TEST_P(ProgramStatisticsLists, TheJournalListsTheChosenKindsRunsOwnStatementsReadOnlyAndPrints)
{
    QStringList offered;
    QString text;
    inWindow<TFrm_Beleglisten>("Beleglisten", [&](TFrm_Beleglisten& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Beleglisten"));
        kh::db::Query& q = DMQUERY->Qy_Belegliste;
        // Nothing is ticked yet, so the run has to stop at the message and must not open the
        // query.
        w.BB_Aufbereiten->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !")));
        EXPECT_FALSE(q.Active());
        w.Lb_Belegart->item(2)->setCheckState(Qt::Checked);
        w.Lb_Belegart->item(4)->setCheckState(Qt::Checked);
        w.BB_Aufbereiten->click();
        ASSERT_TRUE(q.Active()) << errors.join(u'\n').toStdString();
        // Invoice 2 and credit note 3. The purchase invoice also has kind R, so a count of three
        // would mean the journal had mixed both sides.
        EXPECT_EQ(q.RecordCount(), 2);
        EXPECT_EQ(w.DBG_Belegliste->model()->rowCount(), 2);
        // the credit note's negative open amount paints its row red
        EXPECT_EQ(w.DBG_Belegliste->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_TRUE(w.Memo->toPlainText().startsWith(QStringLiteral("SELECT * FROM BELEGJOURNAL WHERE \nBE_BELEGART IN ('R','G')")));
        text = print(w.BB_Drucken, &offered);

        // every kind unchecked again: the message, and the list shown stays as it was
        prompts.texts.clear();
        w.Lb_Belegart->item(2)->setCheckState(Qt::Unchecked);
        w.Lb_Belegart->item(4)->setCheckState(Qt::Unchecked);
        w.BB_Aufbereiten->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !")));
        EXPECT_TRUE(q.Active());
        EXPECT_EQ(w.DBG_Belegliste->model()->rowCount(), 2);

        // purchase: line 0 is the order
        w.cb_typ->setCurrentIndex(0);
        EXPECT_EQ(w.Lb_Belegart->item(0)->text(), QStringLiteral("Bestellung"));

        // own statements: a reading one shows its rows, a writing one is refused
        QString eigene = QStringLiteral("SELECT * FROM BELEGJOURNAL WHERE BE_NUMMER = 2");
        // Stands in for the statement editor. It refers to eigene, so changing that string below
        // is enough to hand in another statement on the next click.
        w.Editor = [&](const QStringList&, const QString& name, QString& result) {
            EXPECT_EQ(name, QStringLiteral("***"));
            result = eigene;
        };
        w.SB_SQLScript->click();
        EXPECT_EQ(w.DBG_Belegliste->model()->rowCount(), 1) << errors.join(u'\n').toStdString();
        eigene = QStringLiteral("delete from BELEG");
        // The refusal is recognised by a new entry at the end of the error list. The list is
        // cleared afterwards, since this message is wanted and the test ends by demanding an empty
        // list.
        const qsizetype before = errors.size();
        w.SB_SQLScript->click();
        EXPECT_GT(errors.size(), before);
        EXPECT_TRUE(errors.value(errors.size() - 1).startsWith(QStringLiteral("BL-(10) "))) << errors.join(u'\n').toStdString();
        errors.clear();

        // the address button: the small menu, then the pick list of the side chosen
        w.Adressart = [] { return 2; };
        w.SucheLiefer = [] { return QVariant(70000); };
        w.adresseSuchen(w.Ed_BisAdresse);
        EXPECT_EQ(w.Ed_BisAdresse->text(), QStringLiteral("70000"));
        // These settings are there for the second opening below, which tells what is remembered
        // and what starts afresh.
        w.ED_BisBeleg->setText(QStringLiteral("500"));
        w.CB_OP->setChecked(true);
        w.CB_Sortierung->setCurrentIndex(6);
    });
    // the ranges and switches are kept between runs; the sort starts at the number again
    inWindow<TFrm_Beleglisten>("Beleglisten", [&](TFrm_Beleglisten& w) {
        EXPECT_EQ(w.ED_BisBeleg->text(), QStringLiteral("500"));
        EXPECT_EQ(w.Ed_BisAdresse->text(), QStringLiteral("70000"));
        EXPECT_TRUE(w.CB_OP->isChecked());
        EXPECT_FALSE(w.CB_Druck->isChecked());
        // Sorting was left at entry 6 and has to be back at the first, unlike the ranges and the
        // open-items switch.
        EXPECT_EQ(w.CB_Sortierung->currentIndex(), 0);
    });
    // All five headers are still there, so the delete statement handed in above had no effect.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG")).toInt(), 5) << "the journal never writes";
    // Exactly one template is offered; a second one would mean that templates of other lists had
    // slipped in.
    EXPECT_EQ(offered, QStringList{QStringLiteral("BJ_Belegjournal.rtm")});
    expectText(text, {"Belegjournal", "Obsthof Berger", "12,00", "-3,00", "Seite 1 von 1"});
    EXPECT_FALSE(DMQUERY->Qy_Belegliste.Active()) << "closing closes the journal";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramStatisticsLists, TheTurnoverStatisticsRunFromTheShippedFilesAndPrint)
{
    QString kunden, liefer, artikel;
    inWindow<TFrm_UStatistik>("Statistik", [&](TFrm_UStatistik& w) {
        EXPECT_FALSE(prompts.texts.contains(QStringLiteral("Standard SQL-Scripte fehlen !"))) << "a fresh tenant has the files";
        // There is no statement to show before the first run.
        EXPECT_FALSE(w.BB_SQL->isEnabled());
        // The upper limit must include customer 10000.
        w.CE_BIS_KDNR->setText(QStringLiteral("99999"));
        w.BB_Start->click();
        kh::db::MemTable& k = DMSTATISTIK->Qy_Kunden;
        ASSERT_EQ(k.RecordCount(), 1) << errors.join(u'\n').toStdString();
        // The credit note counts against the invoice: 4 - 1 = 3 pieces and 12.00 - 3.00 = 9.00.
        // The delivery note and the offer are left out.
        EXPECT_DOUBLE_EQ(k.FieldByName(QStringLiteral("MENGE")).asFloat(), 3);
        EXPECT_EQ(k.FieldByName(QStringLiteral("UMSATZ")).asCurrency().toPlainString(), QStringLiteral("9.0000"));
        kunden = print(w.BB_Drucken);
        w.CB_MITLieferschein->setChecked(true);
        w.BB_Start->click();
        // Delivery note 4 adds 2 x 3.00, so 9.00 becomes 15.00. With the offer counted as well it
        // would be 30.00.
        EXPECT_EQ(k.FieldByName(QStringLiteral("UMSATZ")).asCurrency().toPlainString(), QStringLiteral("15.0000"));
        // Switched off again, so the pages that follow are run without delivery notes.
        w.CB_MITLieferschein->setChecked(false);

        w.PageControl1->setCurrentIndex(1);
        EXPECT_EQ(w.Lb_Header->text(), QStringLiteral("Lieferantenumsatz"));
        w.BB_Start->click();
        kh::db::MemTable& l = DMSTATISTIK->Qy_Liefer;
        ASSERT_EQ(l.RecordCount(), 1) << errors.join(u'\n').toStdString();
        // Ten at 2.345 give 23.45. The odd unit price shows that it is not rounded to cents before
        // multiplying, which would give 23.40 or 23.50.
        EXPECT_EQ(l.FieldByName(QStringLiteral("UMSATZ")).asCurrency().toPlainString(), QStringLiteral("23.4500"));
        liefer = print(w.BB_Drucken);

        w.PageControl1->setCurrentIndex(2);
        w.CE_BIS_ARNR->setText(QStringLiteral("Z"));
        w.BB_Start->click();
        ASSERT_EQ(DMSTATISTIK->Qy_Artikel.RecordCount(), 1) << errors.join(u'\n').toStdString();
        artikel = print(w.BB_Drucken);

        // "Aktuelles SQL" shows the statement of the last run, edits are not taken over
        QStringList shown;
        // The editor records what it was shown and hands back a delete statement. If that were
        // taken over, the customer count at the end of the test would no longer be one.
        w.Editor = [&](const QStringList& lines, const QString&, QString& result) {
            shown = lines;
            result = QStringLiteral("delete from KUNDEN");
        };
        w.BB_SQL->click();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("B.BP_HAUPTARTIKEL COLLATE")));
        // an external statement for the customer page
        QFile f(dm->SQLVerzeichnis + QStringLiteral("EIGEN.SQL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The external file holds the customer page's standard statement, so its run has to bring
        // the same single row. It is closed before the window reads it, which makes sure the text
        // is on disk.
        f.write(TDMSTATISTIK::standardKunden().join(QStringLiteral("\r\n")).toUtf8());
        f.close();
        w.DateiWaehlen = [&](const QString& dir) {
            EXPECT_EQ(dir, dm->SQLVerzeichnis);
            return f.fileName();
        };
        w.PageControl1->setCurrentIndex(0);
        w.BB_EXTSQL->click();
        // The chooser returns the full path; the label shows the bare file name.
        EXPECT_EQ(w.ST_ExtSQLKD->text(), QStringLiteral("externes SQL :EIGEN.SQL"));
        w.BB_Start->click();
        EXPECT_EQ(DMSTATISTIK->Qy_Kunden.RecordCount(), 1) << errors.join(u'\n').toStdString();
        // one standard file gone: the notice
        QFile::remove(dm->SQLVerzeichnis + TDMSTATISTIK::dateiName(2));
        w.BB_Standard->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Standard SQL-Scripte fehlen !")));
        EXPECT_EQ(w.ST_ExtSQLKD->text(), QStringLiteral("SQL-Script :"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    expectText(kunden, {"Kundenumsatzstatistik", "Obsthof Berger", "Elstar", "9,00", "Seite 1 von 1"});
    expectText(liefer, {"Lieferantenumsatzstatistik", "Gemüse Adler", "23,45"});
    expectText(artikel, {"Artikelumsatzstatistik", "Elstar", "9,00", "15,00"});
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")).toInt(), 1);
}

TEST_P(ProgramStatisticsLists, TheRevenueListChecksItsDatesListsSignedLinesAndPrints)
{
    QString text;
    inWindow<TFrm_erloese>("Erloesauswertung", [&](TFrm_erloese& w) {
        const QString heute = kHeute.toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(w.DE_VonDatum->text(), heute);
        w.CE_VonArtikel->setText(QStringLiteral("A"));
        w.CE_BisArtikel->setText(QStringLiteral("Z"));
        // A day that does not exist: the run must stop at the message, and the query stays closed.
        w.DE_BisDatum->setText(QStringLiteral("31.02.2026"));
        w.SB_Daten->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("ungültiges Datum")));
        EXPECT_FALSE(DMSTATISTIK->Qy_Erloese.Active());
        w.DE_BisDatum->setText(heute);
        w.SB_Daten->click();
        // Invoice 12.00, credit note -3.00 and delivery note 6.00. The purchase, the offer and the
        // stock receipt do not belong to the revenue; the printed total is 12 - 3 + 6 = 15.00.
        ASSERT_EQ(DMSTATISTIK->Qy_Erloese.RecordCount(), 3) << errors.join(u'\n').toStdString();
        text = print(w.SB_Drucken);
        // back from the print dialog the dates stay as set
        w.DE_VonDatum->setText(QStringLiteral("01.01.2020"));
        // Calls the activation a second time, as happens when a dialog closes. The start date must
        // not jump back to today.
        w.FormActivate();
        EXPECT_EQ(w.DE_VonDatum->text(), QStringLiteral("01.01.2020"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    expectText(text, {"Erlösstatistik", "12,00", "-3,00", "6,00", "15,00"});
}

TEST_P(ProgramStatisticsLists, TheTurnoverOfAnAddressSignsCreditNotesAndPrintsTheCurrentAddress)
{
    // A second customer with an amount found nowhere else. His name or 77,70 in the print would
    // show that it ran over more than the chosen address.
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Zander')"));
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_DATUM, BE_NETTO, BE_BRUTTO)"
                             " VALUES ('V', 'R', 9, 10001, ?, 77.7, 83.14)"),
              {kHeute});
    QString kunde, lieferant;
    inWindow<TFrm_KundenUmsatz>("UmsatzKunden", [&](TFrm_KundenUmsatz& w) {
        EXPECT_EQ(w.DE_VONDATE->date(), QDate(kHeute.year(), 1, 1));
        EXPECT_EQ(w.DE_BISDATE->date(), QDate(kHeute.year(), 12, 31));
        w.Ed_SuchFeld->setText(QStringLiteral("10000"));
        ASSERT_TRUE(w.suchen());
        kh::db::Table& b = DMKLUMSATZ->Tb_BelegKunde;
        QStringList arten;
        for (b.First(); !b.Eof(); b.Next())
            arten << b.FieldByName(QStringLiteral("BE_BELEGART")).asString() + u' '
                         + b.FieldByName(QStringLiteral("BE_NEWERT")).asCurrency().toPlainString();
        // Sorted by text, so the check does not depend on the order in which the documents are
        // delivered.
        arten.sort();
        // The signed value comes from BE_NEWERT: the credit note is stored with 3.00 and appears
        // as -3.
        EXPECT_EQ(arten, (QStringList{"G -3.0000", "L 6.0000", "R 12.0000"})) << "no offer";
        w.Ed_SuchFeld->setText(QStringLiteral("424242"));
        // An unknown number is reported by the return value alone, and the cursor must remain on
        // 10000, because the print that follows takes the current address.
        EXPECT_FALSE(w.suchen());
        EXPECT_EQ(DMKLUMSATZ->Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 10000) << "the position stays";
        kunde = print(w.SB_Drucken);
        // the period is not reset by coming back from the print dialog
        w.DE_VONDATE->setDate(QDate(2020, 1, 1));
        w.FormActivate();
        EXPECT_EQ(w.DE_VONDATE->date(), QDate(2020, 1, 1));
    });
    inWindow<TFrm_UmsatzLieferanten>("UmsatzLiefer", [&](TFrm_UmsatzLieferanten& w) {
        // The search field is left as the window opened it; the table holds a single supplier,
        // 70000.
        ASSERT_TRUE(w.suchen());
        lieferant = print(w.SB_Drucken);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    expectText(kunde, {"Kundenumsatz", "Obsthof Berger", "12,00", "-3,00", "Elstar"});
    EXPECT_FALSE(kunde.contains(QStringLiteral("Zander"))) << "only the address under the cursor";
    EXPECT_FALSE(kunde.contains(QStringLiteral("77,70")));
    expectText(lieferant, {"Lieferantenumsatz", "Gemüse Adler", "23,45"});
    // both prints name the period
    const QString von = QDate(kHeute.year(), 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    const QString bis = QDate(kHeute.year(), 12, 31).toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString* text : {&kunde, &lieferant}) {
        EXPECT_TRUE(text->contains(von)) << text->toStdString();
        EXPECT_TRUE(text->contains(bis)) << text->toStdString();
    }
    // Checked after the windows have closed, since the data module outlives them and would
    // otherwise keep the documents open.
    EXPECT_FALSE(DMKLUMSATZ->Tb_BelegKunde.Active()) << "closing closes the chain";
}

KH_INSTANTIATE_DB_TEST(ProgramStatisticsLists);

} // namespace
