// The start of a clerk's day in the main program, on both engines, on a
// tenant holding the demo sample, worked by keys in each sales line grid: the
// menu key opens the delivery notes, a new note takes the customer by number,
// a line of a lot article takes the lot chosen in the article search, and the
// deposit line comes by itself. The lot's sales and stock, the article stock
// and the customer's deposit account are what the note leaves.
#include "program/DemoTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/TFRM_MENUE.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/VKBelegposGrid.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

// What a note leaves behind, read back from the tables.
struct Stand
{
    double partieVerkauft = 0;   // PA_VKKOLLI of the lot
    double partieBestand = 0;    // PA_BESTAND of the lot
    double artikelBestand = 0;   // AR_BESTAND of the article
    double pfandkonto = 0;       // the customer's balance of crates
};

class ProgramDailyWalk : public test::ProgramWindowsTest
{
protected:
    ProgramDailyWalk() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
        menu = std::make_unique<TFRM_MENUE>(*session);
        logIn(*menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        QStringList protocol;
        ASSERT_NO_THROW(fillDemoSample(*dm, &protocol)) << protocol.join(u'\n').toStdString();
        // The views a made tenant has: the customer's account and the open items.
        test::createViews(db(), {QStringLiteral("AABELEG"), QStringLiteral("OPLISTE")});
        // Lot management with the lot chosen in the article search; the deposit
        // line of an article line comes by itself.
        optionOn(dm->Parameter.ekOptionen, 4);
        optionOn(dm->Parameter.vkOptionen, 50);
        optionOn(dm->Parameter.vkOptionen, 9);
    }
    void TearDown() override
    {
        menu.reset();
        ProgramWindowsTest::TearDown();
    }

    static void optionOn(QString& options, int n)
    {
        options = options.leftJustified(n, u'0');
        options[n - 1] = u'1';
    }
    static void option(QString& options, int n, bool on)
    {
        options = options.leftJustified(n, u'0');
        options[n - 1] = on ? u'1' : u'0';
    }
    // A number or an amount read as a number (an amount comes as Currency).
    double number(const QString& sql, const QVariantList& params = {})
    {
        const QVariant v = db().selectValue(sql, params);
        if (v.typeId() == qMetaTypeId<kh::Currency>())
            return v.value<kh::Currency>().toDouble();
        return v.toDouble();
    }
    Stand stand(qint64 partie, const QString& artikel, qint64 kunde)
    {
        Stand s;
        s.partieVerkauft = number(QStringLiteral("SELECT PA_VKKOLLI FROM PARTIE WHERE PA_NUMMER = ?"), {partie});
        s.partieBestand = number(QStringLiteral("SELECT PA_BESTAND FROM PARTIE WHERE PA_NUMMER = ?"), {partie});
        s.artikelBestand = number(QStringLiteral("SELECT COALESCE(SUM(AR_BESTAND), 0) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"),
                                  {artikel});
        s.pfandkonto = number(QStringLiteral("SELECT COALESCE(SUM(AA_BESTAND), 0) FROM ADRARTIKEL WHERE AA_ART = 'P' "
                                             "AND AA_ADRNR = ? AND AA_HARTNR = ?"),
                              {kunde, QString::number(demo::Kiste)});
        return s;
    }
    // Keys go to the focused control. A closed box or search leaves no window
    // active on the offscreen platform (there is no window manager), so the
    // window under it is activated again first.
    static QWidget* fokus(QWidget& fenster)
    {
        if (!QApplication::focusWidget()) {
            QWidget* oben = QApplication::activeModalWidget();
            QApplication::setActiveWindow(oben ? oben : &fenster);
            QTest::qWait(2);
        }
        return QApplication::focusWidget();
    }
    void taste(QWidget& fenster, int key, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QWidget* ziel = fokus(fenster);
        QTest::keyClick(ziel ? ziel : &fenster, Qt::Key(key), mod);
        QTest::qWait(2);
        fokus(fenster);
    }
    void tippen(QWidget& fenster, const QString& text)
    {
        for (const QChar c : text) {
            QWidget* ziel = fokus(fenster);
            ASSERT_TRUE(ziel) << "no focus to type " << text.toStdString() << " into; "
                              << errors.join(u'|').toStdString();
            typeText(ziel, QString(c));
            QTest::qWait(1);
        }
    }
    static QString spalte(TFrm_VKBeleg& form)
    {
        const QModelIndex i = form.DBG_Belegpos->currentIndex();
        return form.DBG_Belegpos->model()->headerData(i.column(), Qt::Horizontal, Qt::UserRole).toString();
    }
    static bool imGrid(TFrm_VKBeleg& form)
    {
        QWidget* f = QApplication::focusWidget();
        return f && (f == form.DBG_Belegpos || form.DBG_Belegpos->isAncestorOf(f));
    }
    // Enter in the grid until the cursor stands on the column of field.
    void enterBis(TFrm_VKBeleg& form, const char* field)
    {
        for (int i = 0; i < 25 && spalte(form) != QLatin1String(field); ++i) {
            taste(form, Qt::Key_Return);
            ASSERT_TRUE(imGrid(form)) << "Enter left the grid at " << i;
        }
        ASSERT_EQ(spalte(form).toStdString(), field);
    }
    // Opens the menu entry by its key on the menu window; steps run in the window it opens.
    template<class Window>
    void perTaste(int key, Qt::KeyboardModifiers mod, const std::function<void(Window&)>& steps)
    {
        bool gesehen = false;
        whenShown<Window>([&](Window& w) {
            gesehen = true;
            steps(w);
            w.close();
        });
        menu->show();
        QApplication::setActiveWindow(menu.get());
        QTest::keyClick(menu.get(), Qt::Key(key), mod);
        EXPECT_TRUE(gesehen) << "no window on key " << key;
    }

    // A delivery note for kunde typed by keys: a line of the lot article with
    // the lot chosen in the search, colli typed; the deposit line comes by
    // itself. Answers its number.
    qint64 lieferschein(bool erweitert, qint64 kunde, const QString& artikel, qint64 partie, int kolli)
    {
        qint64 nummer = 0;
        perTaste<TFrm_VKBeleg>(Qt::Key_F10, Qt::NoModifier, [&](TFrm_VKBeleg& form) {
            // Offscreen, no window manager activates the window; its activation comes from here.
            QApplication::setActiveWindow(&form);
            form.FormActivate();
            QTest::qWait(5);
            ASSERT_EQ(form.DBG_Belegpos->objectName(), erweitert ? "DGR_Belegposneu" : "DGR_Belegpos");
            // No delivery note yet: "NEU" has the focus and Enter presses it; the
            // question whether to make a new document is answered yes.
            ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.Bt_NeuerBeleg));
            taste(form, Qt::Key_Return);
            ASSERT_EQ(DMBelegVK->TB_BelegVK.State(), kh::db::DataSetState::Insert)
                << prompts.texts.join(u'|').toStdString() << " focus "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            ASSERT_EQ(QApplication::focusWidget(), form.Ed_Kunde);
            tippen(form, QString::number(kunde));
            // Enter moves on through the header into the line grid.
            for (int i = 0; i < 15 && !imGrid(form); ++i)
                taste(form, Qt::Key_Return);
            ASSERT_TRUE(imGrid(form)) << (QApplication::focusWidget()
                                              ? QApplication::focusWidget()->objectName().toStdString()
                                              : "no focus");
            EXPECT_EQ(DMBelegVK->TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger(), kunde);
            nummer = DMBelegVK->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
            ASSERT_EQ(spalte(form).toStdString(), "BP_POSART");

            // "A", Enter: the article search; the number typed, Enter to the lots, Enter on the lot.
            whenShown<TFrm_Hauptsuche>([artikel, partie](TFrm_Hauptsuche& s) {
                QApplication::setActiveWindow(&s);
                QTest::qWait(2);
                typeText(s.Ed_Suchfeld, artikel);
                QTest::keyClick(s.Ed_Suchfeld, Qt::Key_Return);
                ASSERT_TRUE(s.PartieGrid);
                ASSERT_TRUE(s.PartieGrid->hasFocus())
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
                    << " lots " << DMBelegVK->TB_PA.RecordCount();
                // The article's lots, the chosen one current (the demo has one per article).
                EXPECT_EQ(DMBelegVK->TB_PA.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), partie);
                QTest::keyClick(s.PartieGrid, Qt::Key_Return);
            });
            tippen(form, QStringLiteral("A"));
            taste(form, Qt::Key_Return);
            if (erweitert) {
                // The extended grid looks the article up when its empty number column is left.
                ASSERT_EQ(spalte(form).toStdString(), "BP_HAUPTARTIKEL");
                taste(form, Qt::Key_Return);
            }
            kh::db::DataSet& bp = DMBelegVK->Tb_BelegPosVK;
            EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed(), artikel);
            EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_PARTIE")).asInteger(), partie);
            enterBis(form, "BP_KART_ANZAHL");
            tippen(form, QString::number(kolli));
            enterBis(form, "BP_GESAMT");
            taste(form, Qt::Key_Return);
            // Posted with its deposit line; Esc ends the entry.
            for (int i = 0; i < 2 && QApplication::focusWidget() != form.Ed_Nummer; ++i)
                taste(form, Qt::Key_Escape);
            EXPECT_EQ(QApplication::focusWidget(), form.Ed_Nummer);
        });
        return nummer;
    }

    void lieferscheinPruefen(bool erweitert, qint64 kunde, const QString& artikel, int kolli);

    std::unique_ptr<TFRM_MENUE> menu;
};

} // namespace

// A note of a lot article typed in one grid, and what it books.
void ProgramDailyWalk::lieferscheinPruefen(bool erweitert, qint64 kunde, const QString& artikel, int kolli)
{
    option(dm->Parameter.stOptionen, 33, erweitert);
    const qint64 partie = qint64(number(QStringLiteral("SELECT PA_NUMMER FROM PARTIE WHERE PA_ARTIKEL = ?"), {artikel}));
    ASSERT_GT(partie, 0);
    const Stand vorher = stand(partie, artikel, kunde);

    const qint64 ls = lieferschein(erweitert, kunde, artikel, partie, kolli);
    if (HasFatalFailure())
        return;
    ASSERT_GT(ls, 0);
    // The article line with its lot and, right after it, the deposit line of its crates.
    kh::db::Rows zeilen = db().select(QStringLiteral("SELECT BP_POSART, BP_HAUPTARTIKEL, BP_PARTIE, BP_KART_ANZAHL, BP_LMENGE "
                                                     "FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'L' "
                                                     "AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR"),
                                      {ls});
    ASSERT_TRUE(zeilen.next());
    EXPECT_EQ(zeilen.value(0).toString().trimmed(), QStringLiteral("A"));
    EXPECT_EQ(zeilen.value(1).toString().trimmed(), artikel);
    EXPECT_EQ(zeilen.value(2).toLongLong(), partie);
    EXPECT_DOUBLE_EQ(zeilen.value(3).toDouble(), kolli);
    const double menge = zeilen.value(4).toDouble();
    EXPECT_GT(menge, 0);
    ASSERT_TRUE(zeilen.next());
    EXPECT_EQ(zeilen.value(0).toString().trimmed(), QStringLiteral("P"));
    EXPECT_EQ(zeilen.value(1).toString().trimmed(), QString::number(demo::Kiste));
    EXPECT_DOUBLE_EQ(zeilen.value(3).toDouble(), kolli);
    EXPECT_FALSE(zeilen.next());
    zeilen = kh::db::Rows();
    // The stored header carries the totals of its lines.
    const double netto = number(QStringLiteral("SELECT BE_NETTO FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L' "
                                               "AND BE_NUMMER = ?"), {ls});
    const double brutto = number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L' "
                                                "AND BE_NUMMER = ?"), {ls});
    EXPECT_GT(netto, 0);
    EXPECT_GT(brutto, netto);

    const Stand nachher = stand(partie, artikel, kunde);
    EXPECT_DOUBLE_EQ(nachher.partieVerkauft, vorher.partieVerkauft + kolli);
    EXPECT_DOUBLE_EQ(nachher.partieBestand, vorher.partieBestand - menge);
    EXPECT_DOUBLE_EQ(nachher.artikelBestand, vorher.artikelBestand - menge);
    EXPECT_DOUBLE_EQ(nachher.pfandkonto, vorher.pfandkonto + kolli);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramDailyWalk, ADeliveryNoteTypedByKeysInTheClassicGridBooksLotStockAndDepositAccount)
{
    lieferscheinPruefen(false, demo::ErsterKunde, QStringLiteral("1001"), 10);
}

TEST_P(ProgramDailyWalk, ADeliveryNoteTypedByKeysInTheExtendedGridBooksLotStockAndDepositAccount)
{
    lieferscheinPruefen(true, demo::ErsterKunde + 1, QStringLiteral("1002"), 6);
}

KH_INSTANTIATE_DB_TEST(ProgramDailyWalk);
