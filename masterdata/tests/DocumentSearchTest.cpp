// The document search and the document info, worked by keys.
#include "masterdata/SearchRules.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/SearchGrid.h"
#include "masterdata/ui/TFrm_Belegsuche.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::test::ScriptedPrompts;
using kh::test::whenShown;

namespace {

// Works the modal search and info windows from inside. Each test first registers a step with
// whenShown, then makes the call that opens the window; the step runs while that call waits, and
// has to close the window so that the call can return. Results are gathered in local variables
// during the step and compared afterwards, because closing the search also closes its query. SetUp
// provides seven documents of several kinds, of which the searches list only the four sales
// invoices.
class DocumentSearch : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"BELEG", "BELEGPOS"});
        const struct
        {
            const char* richtung;
            const char* art;
            int nummer;
            const char* name;
            double netto;
            // The dates are given in ISO form and turned into QDate before binding. Number 12
            // exists twice, as V/R and as E/B, so a search that mixed up the kinds would show.
            const char* datum;
        } belege[] = {
            {"V", "R", 123, "Gemüse Meier", 50, "2024-02-01"}, {"V", "R", 1, "Schmidt", 10, "2024-01-05"},
            {"V", "R", 12, "MEIER & Co", 200, "2024-02-01"},   {"V", "R", 3, "O'Brien", 5, "2024-03-01"},
            {"E", "B", 12, "Meier", 7, "2024-01-01"},           {"V", "F", 7, "Auftrag", 1, "2024-01-01"},
            {"E", "K", 9, "Sonder", 1, "2024-01-01"},
        };
        for (const auto& b : belege)
            db().exec("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_NAME1, BE_NETTO, BE_DATUM)"
                      " VALUES (?, ?, ?, ?, ?, ?)",
                      {b.richtung, b.art, b.nummer, QString::fromUtf8(b.name), b.netto,
                       QDate::fromString(b.datum, Qt::ISODate)});
        db().exec("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_HAUPTARTIKEL,"
                  " BP_BEZEICHNUNG) VALUES ('E', 'B', 12, 2, '200', 'Birnen'), ('E', 'B', 12, 1, '100', 'Äpfel')");
        suchen = std::make_unique<TDMSUCHEN>(db());
    }
    void TearDown() override
    {
        // The search module was built on db() and has to go before the base class takes the
        // database down.
        suchen.reset();
        DbEngineTest::TearDown();
    }

    // Works F4 (or F3) on a column with an answer; returns the numbers then listed.
    QList<int> filter(const char* feld, const QString& antwort, Qt::Key taste = Qt::Key_F4)
    {
        QList<int> nummern;
        // Only registered here. The step runs inside SucheBeleg further down, which is why it can
        // fill nummern before the return.
        whenShown<TFrm_Belegsuche>([&](TFrm_Belegsuche& w) {
            // Replaces the input box, so no second modal window opens. It also checks that the
            // prompt names the column the grid's cursor was put on.
            w.Eingabe = [&](const QString& caption, const QString& prompt) -> std::optional<QString> {
                EXPECT_EQ(caption, "Suchen");
                EXPECT_EQ(prompt, QStringLiteral("Suchen nach : ") + QString::fromLatin1(feld));
                return antwort;
            };
            const QStringList spalten{"BE_NUMMER", "BE_NUMMER_LIEFERANT", "BE_ADRESSNR", "BE_URBELEG",
                                      "BE_DATUM",  "BE_NAME1",            "BE_NETTO",    "BE_BRUTTO"};
            // The position in spalten is the grid column, so this list has to keep the order of
            // the grid's columns.
            w.BelegGrid->setCurrentIndex(w.BelegGrid->model()->index(0, int(spalten.indexOf(feld))));
            QTest::keyClick(w.BelegGrid, taste);
            kh::db::Query& q = suchen->Qy_Beleg;
            // F3 moves the cursor and leaves the list alone, so only the current number is
            // returned. F4 narrows the list, so all of its rows are walked.
            if (taste == Qt::Key_F3)
                nummern << int(q.FieldByName("BE_NUMMER").asInteger());
            else
                for (q.First(); !q.Eof(); q.Next())
                    nummern << int(q.FieldByName("BE_NUMMER").asInteger());
            QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
        });
        qint64 nummer = -1;
        // Escape gives 2, and the number comes back as 0 although it went in as -1.
        EXPECT_EQ(SucheBeleg(*suchen, nummer, "V", "R"), 2);
        EXPECT_EQ(nummer, 0);
        return nummern;
    }

    std::unique_ptr<TDMSUCHEN> suchen;
    ScriptedPrompts prompts;
};

} // namespace

TEST_P(DocumentSearch, TypedDigitsJumpToTheWholeNumberAndOkReturnsIt)
{
    QList<int> seen;
    whenShown<TFrm_Belegsuche>([&](TFrm_Belegsuche& w) {
        // The digits add up to 1, 12, 123, and each step lands on the document with that whole
        // number.
        for (auto k : {Qt::Key_1, Qt::Key_2, Qt::Key_3}) {
            QTest::keyClick(w.Ed_Suchfeld, k);
            seen << int(suchen->Qy_Beleg.FieldByName("BE_NUMMER").asInteger());
        }
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_4);   // 1234 does not exist: stays on 123
        seen << int(suchen->Qy_Beleg.FieldByName("BE_NUMMER").asInteger());
        // PageUp leads to the first row, document 1. Down then moves to 3, the next number in the
        // list, and Return takes it.
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_PageUp);
        seen << int(suchen->Qy_Beleg.FieldByName("BE_NUMMER").asInteger());
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Down);
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
    });
    qint64 nummer = 0;
    // 1 stands for a document that was chosen, as against 2 after Escape.
    EXPECT_EQ(SucheBeleg(*suchen, nummer, "V", "R"), 1);
    EXPECT_EQ(seen, (QList<int>{1, 12, 123, 123, 1}));
    EXPECT_EQ(nummer, 3);
    EXPECT_FALSE(suchen->Qy_Beleg.Active());
    EXPECT_EQ(suchen->Qy_Beleg.SQL(), suchen->SH_BELEG) << "closing returns to the base statement";
}

TEST_P(DocumentSearch, ColumnFilterBindsTheAnswerAndRefusesBadInput)
{
    // Part of the name is enough and case does not count: "MEIER & Co" and "Gemüse Meier" both
    // match. The purchase order of "Meier" stays out, as the search is limited to V/R.
    EXPECT_EQ(filter("BE_NAME1", "meier"), (QList<int>{12, 123}));
    // The answer is a value: quotes inside it find the row that holds them, nothing else.
    EXPECT_EQ(filter("BE_NAME1", "x' OR 'a'='a"), (QList<int>{}));
    EXPECT_EQ(filter("BE_NAME1", "o'brien"), (QList<int>{3}));
    EXPECT_EQ(filter("BE_NAME1", "%"), (QList<int>{})) << "% is a plain character";
    // An amount works as a lower bound: 200 and 50 stay, 10 and 5 drop out.
    EXPECT_EQ(filter("BE_NETTO", "50"), (QList<int>{12, 123}));
    // A date has to be equal. Document 3, a month later, is not listed.
    EXPECT_EQ(filter("BE_DATUM", "01.02.2024"), (QList<int>{12, 123}));
    // A number has to match as a whole, so 12 does not bring up 123.
    EXPECT_EQ(filter("BE_NUMMER", "12"), (QList<int>{12}));
    EXPECT_EQ(filter("BE_NAME1", ""), (QList<int>{1, 3, 12, 123})) << "an empty answer shows the whole list";
    EXPECT_TRUE(prompts.shown.isEmpty());

    // An amount, number or date that cannot be read is refused with a message, and the filter is
    // not applied. Each of these three lines adds one message to the list checked below.
    EXPECT_EQ(filter("BE_NETTO", "1 OR 1=1"), (QList<int>{1, 3, 12, 123})) << "the list stays as it was";
    EXPECT_EQ(filter("BE_NUMMER", "1;DROP TABLE BELEG"), (QList<int>{1, 3, 12, 123}));
    EXPECT_EQ(filter("BE_DATUM", "31.02.2024"), (QList<int>{1, 3, 12, 123}));
    EXPECT_EQ(prompts.texts(), (QStringList{"ungültige Eingabe", "ungültige Eingabe", "ungültiges Datum"}));
}

TEST_P(DocumentSearch, SequentialSearchStopsOnTheFirstEqualValueCaseIgnored)
{
    prompts.defaultAnswer = PromptNo;   // "weiter" - no: stay on the hit
    // The whole name is compared here, not a part of it as with F4.
    EXPECT_EQ(filter("BE_NAME1", "meier & co", Qt::Key_F3), (QList<int>{12}));
    EXPECT_EQ(prompts.texts(), QStringList{"weiter"});
    // Day and month may be typed without leading zeros. Documents 12 and 123 share this date, and
    // 12 comes first in number order.
    EXPECT_EQ(filter("BE_DATUM", "1.2.2024", Qt::Key_F3), (QList<int>{12}));
}

TEST(SearchRules, DocumentInfoCaptions)
{
    // The direction and the kind decide together: K has a caption of its own in sales but falls
    // back to "Beleginfo" in purchasing, as does an empty pair.
    const char* cases[][3] = {{"E", "B", "Einkauf / Bestellung"}, {"V", "F", "Verkauf/Auftrag"},
                              {"E", "K", "Beleginfo"},            {"V", "K", "Verkauf/Reklamation"},
                              {"E", "R", "Einkauf / Rechnung"},   {"", "", "Beleginfo"}};
    for (const auto& c : cases)
        EXPECT_EQ(belegInfoCaption(c[0], c[1]), QString::fromUtf8(c[2])) << c[0] << c[1];
}

TEST_P(DocumentSearch, InfoShowsTheDocumentWithItsLinesInOrder)
{
    QString caption, name;
    QStringList artikel;
    whenShown<TFrm_Beleginfo>([&](TFrm_Beleginfo& w) {
        caption = w.windowTitle();
        name = w.wert("BE_NAME1");
        for (int r = 0; r < w.PosGrid->model()->rowCount(); ++r)
            artikel << w.PosGrid->model()->index(r, 1).data().toString();
        w.reject();
    });
    BelegInfoZeigen(db(), "E", "B", 12);
    EXPECT_EQ(caption, "Einkauf / Bestellung");
    EXPECT_EQ(name, "Meier");
    EXPECT_EQ(artikel, (QStringList{"100", "200"}));

    whenShown<TFrm_Beleginfo>([&](TFrm_Beleginfo& w) {
        caption = w.windowTitle();
        w.reject();
    });
    // This document has no lines, and it still opens without a message.
    BelegInfoZeigen(db(), "E", "K", 9);
    EXPECT_EQ(caption, "Beleginfo");
    EXPECT_TRUE(prompts.shown.isEmpty());

    // No step is registered, as number 0 opens no window and shows no message either.
    BelegInfoZeigen(db(), "V", "R", 0);   // nothing at all
    EXPECT_TRUE(prompts.shown.isEmpty());

    // On the caller's tables: a header row of number 0 shows only the message.
    kh::db::Query kopf(db(), "SELECT * FROM BELEG WHERE BE_KENNZEICHEN='V' AND BE_BELEGART='F'");
    kh::db::Query pos(db(), "SELECT * FROM BELEGPOS");
    kopf.Open();
    pos.Open();
    whenShown<TFrm_Beleginfo>([&](TFrm_Beleginfo& w) {
        caption = w.windowTitle();
        w.reject();
    });
    ZeigeBelegInfo(kopf, pos);
    EXPECT_EQ(caption, "Verkauf/Auftrag");
    db().exec("UPDATE BELEG SET BE_NUMMER = 0 WHERE BE_BELEGART = 'F'");
    // Reopened to pick up the number 0 just written by SQL.
    kopf.Close();
    kopf.Open();
    ZeigeBelegInfo(kopf, pos);
    EXPECT_EQ(prompts.texts(), QStringList{"kein Beleg vorhanden"});
}

// The test below this line is covered as well, since googletest combines tests and parameters only
// after all of them are registered.
KH_INSTANTIATE_DB_TEST(DocumentSearch);

TEST_P(DocumentSearch, AmountsShowTwoDecimalsAndTheCurrentRowIsPainted)
{
    // The direction is needed in the condition, because the purchase order has number 12 too.
    db().exec("UPDATE BELEG SET BE_NETTO = 1234.5, BE_BRUTTO = 1469.06 WHERE BE_NUMMER = 12 AND BE_KENNZEICHEN = 'V'");
    whenShown<TFrm_Belegsuche>([&](TFrm_Belegsuche& w) {
        QAbstractItemModel* m = w.BelegGrid->model();
        // Rows in number order: 1, 3, 12, 123; columns 6 and 7 are net and gross.
        EXPECT_EQ(m->data(m->index(2, 6)).toString(), "1234,50") << "no thousands separator";
        EXPECT_EQ(m->data(m->index(2, 7)).toString(), "1469,06");
        EXPECT_EQ(m->data(m->index(0, 6)).toString(), "10,00");
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Down);   // the cursor on document 3, the grid's cell follows
        const int cur = suchen->Qy_Beleg.currentRow();
        ASSERT_EQ(cur, 1);
        const int fokusSpalte = w.BelegGrid->currentIndex().column();
        // Any column other than the focused one will do: it shows the colour of the current row
        // without that of the focused cell.
        const int andereSpalte = fokusSpalte == 0 ? 1 : 0;
        // Three cases are compared: the focused cell in white on black, the rest of its row in
        // black on grey, and a cell of another row on white.
        const ZellenFarbe fokus = zellenFarbe(w.BelegGrid, m->index(cur, fokusSpalte));
        const ZellenFarbe zeile = zellenFarbe(w.BelegGrid, m->index(cur, andereSpalte));
        const ZellenFarbe andere = zellenFarbe(w.BelegGrid, m->index(3, andereSpalte));
        EXPECT_EQ(fokus.hintergrund, QColor(Qt::black));
        EXPECT_EQ(fokus.text, QColor(Qt::white));
        EXPECT_EQ(zeile.hintergrund, QColor(192, 192, 192));
        EXPECT_EQ(zeile.text, QColor(Qt::black));
        EXPECT_EQ(andere.hintergrund, QColor(Qt::white));
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
    });
    qint64 nummer = 0;
    EXPECT_EQ(SucheBeleg(*suchen, nummer, "V", "R"), 2);
}
