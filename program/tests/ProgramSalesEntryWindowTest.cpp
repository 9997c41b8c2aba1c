// The sales entry window in the main program, built by the program's own
// wiring on both engines: a customer number typed into a new document is
// found in the master-data customer table, whether or not another window
// opened that table before; with lot management an article line takes the
// lot chosen beside the article in the search, and posting it books the
// lot's sales quantity and revenue.
#include "core/app/DocumentContext.h"
#include "core/base/Currency.h"
#include "core/testsupport/tables/StructureTables.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TFRM_MENUE.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/VKBelegposGrid.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_AdrArtSuche.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"
#include "core/ui/Tfrm_Pickliste.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace kh;

namespace {

// Drives the sales document window through the real menu action, with each test seeding rows and
// option characters first, opening the window and reading the outcome from the data module, the
// database or the message lists. The window is modal, so a test registers its steps before it
// triggers the action; the steps then run while trigger() waits, and the window is closed at their
// end. Results travel out in locals captured by reference and are compared afterwards. Rows and
// options have to be in place before the step that reads them: the code list before the login, the
// grid options before the window opens.
class ProgramSalesEntryWindow : public test::ProgramWindowsTest
{
protected:
    ProgramSalesEntryWindow() : ProgramWindowsTest({}) {}

    // The order matters: the code list row goes in after the program has started, which gives the
    // database to write to, but before the login that reads it. Inserted later, the text templates
    // and the additional line kinds would not reach the grids.
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here. Without the check the inserts would run against a program that
        // never started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // The keyboard code list: function-key texts and the line kinds, read at the login.
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_M1, KH_M4) VALUES ('TM', '1', ?, ?)"),
                  {QStringLiteral("Lieferung frei Haus\r\nWare nicht bestellt"), QStringLiteral("K=Kosten\r\nL=Leihgut")});
        ASSERT_NO_FATAL_FAILURE(openMenuLoggedIn());
        // The customer's account shown under the lines.
        test::createViews(db(), {QStringLiteral("AABELEG")});
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT, KD_PREISLISTE) "
                                 "VALUES (10000, 'Gemüse Meier', 'Hamburg', 1)"));
    }

    // Opens the delivery notes from the menu and runs steps in the window.
    void inDeliveryNotes(const std::function<void(TFrm_VKBeleg&)>& steps)
    {
        test::whenModalWindowShows([&](QWidget& window) {
            // Another window showing up instead is closed without running the steps, which leaves
            // the caller's captured variables at their starting values.
            if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window))
                steps(*form);
            window.close();
        });
        ASSERT_TRUE(menu->ActionList1.contains(QStringLiteral("LieferscheinVK")));
        menu->ActionList1.value(QStringLiteral("LieferscheinVK"))->trigger();
    }
    // Does by direct calls what the clerk does by hand. Setting the text does not move the focus,
    // so KundeVerlassen is called explicitly to run the customer look-up; it needs the new
    // document from NeuerBelegClick to write the address into.
    static void newDocumentFor(TFrm_VKBeleg& form, const QString& customer)
    {
        form.FormActivate();
        form.NeuerBelegClick();
        form.Ed_Kunde->setText(customer);
        form.KundeVerlassen();
    }
    // Leaves the column of field with Enter; an abort (nothing chosen) or an
    // error fails the test instead of escaping into the window's event loop.
    static void leave(VKBelegposGrid& grid, const QString& field)
    {
        try {
            // The steps run inside an event handler of the modal window, and Qt does not support
            // exceptions passing through its event loop. Both kinds are turned into test failures
            // here, and the catch-all takes what is not derived from std::exception.
            grid.entry().leaveColumn(field, true);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "leaving " << field.toStdString() << ": " << e.what();
        } catch (...) {
            ADD_FAILURE() << "leaving " << field.toStdString() << " was aborted";
        }
    }
    // Character n of an option string switched on.
    static void optionOn(QString& options, int n)
    {
        options = options.leftJustified(n, u'0');
        options[n - 1] = u'1';
    }
    double number(const QString& sql) { return db().selectValue(sql).toDouble(); }

};

} // namespace

TEST_P(ProgramSalesEntryWindow, ATypedCustomerNumberFillsTheHeaderOfANewDeliveryNote)
{
    ASSERT_NE(DMSTAMM, nullptr);
    ASSERT_NE(DMBelegVK, nullptr);
    // As after the customer window was opened and closed again from the menu.
    ASSERT_FALSE(DMSTAMM->TB_Kunden.Active());
    QString name, ort;
    qint64 adresse = 0;
    inDeliveryNotes([&](TFrm_VKBeleg& form) {
        newDocumentFor(form, QStringLiteral("10000"));
        // The header is read while the window is still open, and copied into locals, because the
        // record belongs to the document in progress and the comparisons come after the window has
        // closed.
        kh::db::DataSet& be = DMBelegVK->TB_BelegVK;
        adresse = be.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger();
        name = be.FieldByName(QStringLiteral("BE_NAME1")).asString().trimmed();
        ort = be.FieldByName(QStringLiteral("BE_ORT")).asString().trimmed();
    });
    EXPECT_EQ(adresse, 10000);
    EXPECT_EQ(name, QStringLiteral("Gemüse Meier"));
    EXPECT_EQ(ort, QStringLiteral("Hamburg"));
    // Closed again with the window, as it was found.
    EXPECT_FALSE(DMSTAMM->TB_Kunden.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramSalesEntryWindow, AnArticleLineTakesTheLotChosenInTheSearchAndBooksItsSaleInEitherGrid)
{
    // Both options are set before any window is opened, and they stay on for both grid cases
    // below.
    optionOn(dm->Parameter.ekOptionen, 4);    // lot management
    optionOn(dm->Parameter.vkOptionen, 50);   // the lots are chosen in the article search itself
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    // The article's own purchase price is 1.5 and the lots' is 2, so the line's price tells which
    // of the two it was taken from.
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_LAGER, HA_PARTIE, HA_EKPREIS) "
                             "VALUES ('APF', 'Elstar', ?, ?, 1.5)"),
              {true, true});
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG) VALUES ('APF', 'Elstar')"));
    // Two lots with equal figures and different numbers: 100 bought, nothing sold, so a sale of 12
    // would have to leave 88. Each grid case sells from a lot of its own, which keeps the 100 as
    // the starting stock in both rounds.
    for (const char* lot : {"501", "502"})
        db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKMENGE, PA_VKMENGE, PA_EKKOLLI, PA_VKKOLLI, "
                                 "PA_EKWERT, PA_VKWERT, PA_EKPREIS, PA_ERLEDIGT) VALUES (%1, 'APF', 100, 0, 10, 0, 200, 0, 2, ?)")
                      .arg(QLatin1String(lot)),
                  {false});

    // The search comes up with the article's open lots; Enter on the lot takes it.
    const auto chooseLotInSearch = [](qint64 lot) {
        test::whenModalWindowShows([lot](QWidget& window) {
            auto* search = qobject_cast<TFrm_Hauptsuche*>(&window);
            // A window that is not the search, or a search without the lot grid, is closed at once
            // so the test does not hang; the line then lacks the expected lot and the comparison
            // after the window fails.
            if (!search || !search->PartieGrid) {
                window.close();
                return;
            }
            // The cursors are put on the article and then on its lot before Enter is sent, so the
            // key acts on the wanted lot and not on the row the search happened to open with.
            DMBelegVK->TB_HA.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("APF"));
            DMBelegVK->TB_PA.Locate(QStringLiteral("PA_NUMMER"), lot);
            QTest::keyClick(search->PartieGrid, Qt::Key_Return);
        });
    };
    // The classic grid searches on leaving the kind column, the extended one on F4 in the article column.
    const struct
    {
        bool erweitert;
        qint64 lot;
    } cases[] = {{false, 502}, {true, 501}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.erweitert ? "extended grid" : "classic grid");
        // Character 33 picks the grid. It is written in both directions, '1' or '0', since
        // optionOn could not switch it back, and before the window is opened.
        dm->Parameter.stOptionen = dm->Parameter.stOptionen.leftJustified(33, u'0');
        dm->Parameter.stOptionen[32] = c.erweitert ? u'1' : u'0';
        // Neither -1 can be a valid result, so steps that stop early show up as a failed
        // comparison.
        qint64 partie = -1;
        double ekpreis = -1;
        inDeliveryNotes([&](TFrm_VKBeleg& form) {
            newDocumentFor(form, QStringLiteral("10000"));
            auto* grid = static_cast<VKBelegposGrid*>(form.DBG_Belegpos);
            // Confirms that the option really produced the grid this round is about; otherwise
            // both rounds could pass on the same grid.
            ASSERT_EQ(grid->grid(), c.erweitert ? VKGrid::Erweitert : VKGrid::Klassisch);
            grid->betreten();
            kh::db::DataSet& bp = DMBelegVK->Tb_BelegPosVK;
            // Entering the grid has to have started a new line already, as the field values below
            // are written straight into the record.
            ASSERT_EQ(bp.State(), kh::db::DataSetState::Insert);
            bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("A"));
            if (c.erweitert) {
                // The extended grid passes the kind column first without a search. The answer is
                // registered just before F4, so it meets the window which that key opens.
                leave(*grid, QStringLiteral("BP_POSART"));
                grid->zuFeld(QStringLiteral("BP_HAUPTARTIKEL"));
                chooseLotInSearch(c.lot);
                QTest::keyClick(grid, Qt::Key_F4);
                leave(*grid, QStringLiteral("BP_HAUPTARTIKEL"));
            } else {
                // Here leaving the kind column itself opens the search, so the answer must be
                // waiting before the column is left.
                chooseLotInSearch(c.lot);
                leave(*grid, QStringLiteral("BP_POSART"));
            }
            partie = bp.FieldByName(QStringLiteral("BP_PARTIE")).asInteger();
            ekpreis = bp.FieldByName(QStringLiteral("BP_EKPREIS")).asFloat();
            // Three packages of 4 make the quantity 12, at 2.50 each. The values are set directly
            // in the record, so the three quantities have to agree with each other. Leaving the
            // total column finishes the line, which the queries below expect to find in BELEGPOS.
            bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(3);
            bp.FieldByName(QStringLiteral("BP_ST_KG")).setValue(4);
            bp.FieldByName(QStringLiteral("BP_MENGE")).setValue(12);
            bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(2.5);
            leave(*grid, QStringLiteral("BP_GESAMT"));
        });
        EXPECT_EQ(partie, c.lot);
        EXPECT_DOUBLE_EQ(ekpreis, 2.0);   // the lot's purchase price
        // The sale left the lot with the line's stock quantity and value.
        kh::db::Rows line = db().select(QStringLiteral("SELECT BP_LMENGE, BP_LWERT FROM BELEGPOS WHERE BP_PARTIE = ?"), {c.lot});
        ASSERT_TRUE(line.next());
        const double menge = line.value(0).toDouble();
        const Currency wert = Currency::fromVariant(line.value(1));
        // Exactly one line may carry this lot. A second one would mean the entry was stored twice,
        // and the lot's sales figures could no longer be compared with a single line.
        ASSERT_FALSE(line.next());
        line = kh::db::Rows();
        // Guards the comparisons below: if nothing had been booked, zero on the line would equal
        // zero on the lot and the test would pass without a sale.
        EXPECT_GT(menge, 0);
        EXPECT_GT(wert, Currency());
        kh::db::Rows lot = db().select(QStringLiteral("SELECT PA_VKMENGE, PA_BESTAND, PA_VKWERT FROM PARTIE WHERE PA_NUMMER = ?"),
                                       {c.lot});
        ASSERT_TRUE(lot.next());
        // The lot is measured against the stored line instead of fixed numbers: its sales quantity
        // and value equal the line's, and its stock is the 100 bought less that quantity.
        EXPECT_DOUBLE_EQ(lot.value(0).toDouble(), menge);
        EXPECT_DOUBLE_EQ(lot.value(1).toDouble(), 100 - menge);
        EXPECT_EQ(Currency::fromVariant(lot.value(2)), wert);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramSalesEntryWindow, TheClassicGridStartsALineFromTheLookUpTheOptionsChoose)
{
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG) VALUES ('APF', 'Elstar')"));
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG) VALUES ('APF', 'Elstar')"));
    // The customer's article list holds the article.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('K', 'A', 10000, 'APF')"));
    // The tenant's stock-article pick list.
    QDir().mkpath(dm->SQLVerzeichnis);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/sql/PGD_LAART.SQL"), dm->SQLVerzeichnis + QStringLiteral("PGD_LAART.SQL")));

    const struct
    {
        const char* fall;
        int vkOption;   // 0: none
        bool f3;        // F3 in the kind column first
        const char* suche;
    } cases[] = {{"sales option 13", 13, false, "kh::TFrm_AdrArtSuche"},
                 {"F3 in the kind column", 0, true, "kh::TFrm_AdrArtSuche"},
                 {"sales option 29", 29, false, "kh::Tfrm_Pickliste"}};
    // Kept so that each round starts from the same options. Switching is one-way, and without the
    // reset option 13 would still be on in the F3 round, which would then pass without the key
    // having any effect.
    const QString vk = dm->Parameter.vkOptionen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fall);
        dm->Parameter.vkOptionen = vk;
        if (c.vkOption)
            optionOn(dm->Parameter.vkOptionen, c.vkOption);
        QString suche, artikel;
        inDeliveryNotes([&](TFrm_VKBeleg& form) {
            newDocumentFor(form, QStringLiteral("10000"));
            auto* grid = static_cast<VKBelegposGrid*>(form.DBG_Belegpos);
            ASSERT_EQ(grid->grid(), VKGrid::Klassisch);
            grid->betreten();
            kh::db::DataSet& bp = DMBelegVK->Tb_BelegPosVK;
            bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("A"));
            // The look-up's answer is registered after F3, so the key is not expected to open a
            // window itself; it changes which search appears when the column is left.
            if (c.f3) {
                grid->zuFeld(QStringLiteral("BP_POSART"));
                QTest::keyClick(grid, Qt::Key_F3);
            }
            // The look-up takes its only row.
            test::whenModalWindowShows([&](QWidget& window) {
                // The class name from the meta object includes the namespace, hence "kh::" in the
                // table of cases. If no look-up opens, the name stays empty and the comparison
                // fails.
                suche = QString::fromLatin1(window.metaObject()->className());
                // The pick list is asked for first because it is confirmed through its own OK
                // handler; other dialogs are simply accepted.
                if (auto* pick = qobject_cast<Tfrm_Pickliste*>(&window))
                    pick->SB_OKClick();
                else if (auto* dialog = qobject_cast<QDialog*>(&window))
                    dialog->accept();
            });
            leave(*grid, QStringLiteral("BP_POSART"));
            artikel = bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed();
            // Only the article number taken over is of interest, so the unfinished line is dropped
            // before the window closes.
            bp.Cancel();
        });
        EXPECT_EQ(suche.toStdString(), c.suche);
        EXPECT_EQ(artikel, QStringLiteral("APF"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramSalesEntryWindow, TextTemplatesAndTheLineKindsReachTheLineGrids)
{
    // Classic grid: F3 in the text column of a text line takes the second template.
    QString text;
    inDeliveryNotes([&](TFrm_VKBeleg& form) {
        newDocumentFor(form, QStringLiteral("10000"));
        auto* grid = static_cast<VKBelegposGrid*>(form.DBG_Belegpos);
        grid->betreten();
        kh::db::DataSet& bp = DMBelegVK->Tb_BelegPosVK;
        bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("T"));
        leave(*grid, QStringLiteral("BP_POSART"));
        grid->zuFeld(QStringLiteral("BP_BEZEICHNUNG"));
        // The template text from the login has two lines, "Lieferung frei Haus" and "Ware nicht
        // bestellt"; F3 has to bring the second into the record, without the line break.
        QTest::keyClick(grid, Qt::Key_F3);
        text = bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString().trimmed();
        bp.Cancel();
    });
    EXPECT_EQ(text, QStringLiteral("Ware nicht bestellt"));

    // Extended grid with choice lists: the kind column offers the system list "POSARTEN".
    optionOn(dm->Parameter.stOptionen, 33);
    optionOn(dm->Parameter.stOptionen, 34);
    QStringList arten, posarten;
    QString getippt;
    inDeliveryNotes([&](TFrm_VKBeleg& form) {
        newDocumentFor(form, QStringLiteral("10000"));
        auto* grid = static_cast<VKBelegposGrid*>(form.DBG_Belegpos);
        ASSERT_EQ(grid->grid(), VKGrid::Erweitert);
        // Asks the column's delegate for its editor directly, without opening a cell. The
        // unique_ptr owns the editor and deletes it on return, although the viewport is its
        // parent. A missing delegate or a box with another name gives an empty list, which fails
        // the comparison.
        const auto choices = [&](const char* field, const char* name) {
            QStringList items;
            auto* delegate = grid->itemDelegateForColumn(vkSpalteVonFeld(VKGrid::Erweitert, QLatin1String(field)));
            if (!delegate)
                return items;
            QStyleOptionViewItem option;
            std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), option, QModelIndex()));
            auto* box = qobject_cast<QComboBox*>(editor.get());
            if (box && box->objectName() == QLatin1String(name))
                for (int i = 0; i < box->count(); ++i)
                    items << box->itemText(i);
            return items;
        };
        arten = choices("BP_ART", "DBCB_art");
        posarten = choices("BP_POSART", "DBCB_posart");
        // The clerk types the kind's first letter in the kind column of the new line.
        grid->betreten();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_U);
        // Typing the letter may have opened an editor that now holds the focus, so Enter goes to
        // the focused widget and to the grid only when there is none.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Return);
        getippt = DMBelegVK->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_POSART")).asString().trimmed();
        // Enter may already have ended the edit, so the line is cancelled only while it is still
        // open.
        if (DMBelegVK->Tb_BelegPosVK.isEditing())
            DMBelegVK->Tb_BelegPosVK.Cancel();
    });
    // The kinds come from "K=Kosten" and "L=Leihgut" in the code list: the texts after the equals
    // sign, with an entry for none put in front.
    EXPECT_EQ(arten, (QStringList{QStringLiteral("<leer>"), QStringLiteral("Kosten"), QStringLiteral("Leihgut")}));
    EXPECT_EQ(posarten, (QStringList{QStringLiteral("Artikel"), QStringLiteral("Pfand"), QStringLiteral("Text"),
                                     QStringLiteral("Unwirksam")}));
    EXPECT_EQ(getippt, QStringLiteral("U"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The line grid hands typed kinds to the module's field rules: an unknown
// line kind or price kind is refused and the line keeps its value.
TEST_P(ProgramSalesEntryWindow, TheLineGridRefusesAnUnknownLineKindOrPriceKind)
{
    QStringList gemeldet;
    QStringList nachher;
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window)) {
            form->FormActivate();
            form->NeuerBelegClick();
            form->Ed_Kunde->setText(QStringLiteral("10000"));
            form->KundeVerlassen();
            auto* grid = qobject_cast<VKBelegposGrid*>(form->DBG_Belegpos);
            if (grid) {
                grid->betreten();
                QAbstractItemModel* model = grid->model();
                // A line being entered is the last row of the model; without one the first row is
                // used.
                const int row = DMBelegVK->Tb_BelegPosVK.isEditing() ? model->rowCount() - 1 : 0;
                for (const auto& [feld, wert] : {std::pair{"BP_POSART", "X"}, std::pair{"BP_PREISART", "7"}}) {
                    // The column is found by the field name the header keeps under UserRole, so
                    // the test does not depend on the column order. Should no column match,
                    // nothing is set and no message comes, which the count of two messages below
                    // catches; the unchanged value alone would look like a refusal.
                    for (int c = 0; c < model->columnCount(); ++c)
                        if (model->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == QLatin1String(feld))
                            model->setData(model->index(row, c), QString::fromLatin1(wert), Qt::EditRole);
                    nachher << DMBelegVK->Tb_BelegPosVK.FieldByName(QLatin1String(feld)).asString().trimmed();
                }
                // The two messages are expected here, so they are moved out of the shared error
                // list.
                gemeldet = errors;
                errors.clear();
                if (DMBelegVK->Tb_BelegPosVK.isEditing())
                    DMBelegVK->Tb_BelegPosVK.Cancel();
            }
        }
        window.close();
    });
    menu->ActionList1.value(QStringLiteral("LieferscheinVK"))->trigger();
    ASSERT_EQ(gemeldet.size(), 2) << gemeldet.join(u'|').toStdString();
    for (const QString& e : gemeldet)
        EXPECT_TRUE(e.endsWith(QStringLiteral("Eingaben fehlerhaft !"))) << e.toStdString();
    // "A" and "0" are what the new line held before the attempts: "X" and "7" have left no trace.
    EXPECT_EQ(nachher, (QStringList{QStringLiteral("A"), QStringLiteral("0")}));
}

// The complaint's stock question is asked when the document is started, and
// its answer is what the new header takes.
TEST_P(ProgramSalesEntryWindow, ANewComplaintAsksOnceWhetherItBooksStockAndTakesTheAnswer)
{
    // The flag starts as the opposite of the expected answer, so a header that was never read
    // cannot pass. The prompt list is emptied per round, because the question is counted and a
    // leftover from the first round would make it two.
    for (const bool bucht : {false, true}) {
        SCOPED_TRACE(bucht ? "answered yes" : "answered no");
        prompts.texts.clear();
        // Questions listed in nein are answered no, others yes; an empty list therefore gives the
        // yes round.
        prompts.nein = bucht ? QStringList{} : QStringList{complaintStockQuestion()};
        bool lager = !bucht;
        bool neu = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window)) {
                form->FormActivate();
                form->NeuerBelegClick();
                kh::db::DataSet& be = DMBelegVK->TB_BelegVK;
                neu = be.State() == kh::db::DataSetState::Insert;
                lager = be.FieldByName(QStringLiteral("BE_LAGER")).asBoolean();
                // The header is dropped, so neither round leaves a complaint behind.
                if (be.isEditing())
                    be.Cancel();
            }
            window.close();
        });
        ASSERT_TRUE(menu->ActionList1.contains(QStringLiteral("ReklamationVK")));
        menu->ActionList1.value(QStringLiteral("ReklamationVK"))->trigger();
        EXPECT_TRUE(neu);
        EXPECT_EQ(lager, bucht);
        EXPECT_EQ(prompts.texts.count(complaintStockQuestion()), 1) << prompts.texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A TEST_P body does not run until its suite is instantiated; this line supplies the engines as
// the parameter.
KH_INSTANTIATE_DB_TEST(ProgramSalesEntryWindow);
