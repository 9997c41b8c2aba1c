// "Warenausgangsbeleg" worked by keys only, as a clerk types a delivery note:
// real message boxes, the real customer and article searches, each line grid.
// Nothing is called on the window; every step is a key on the focused control.
#include "documents/tests/SalesWindowFixture.h"
#include "documents/tests/DocumentModuleDefaults.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/VKBelegposGrid.h"

#include "documents/DocumentProcedures.h"

#include "masterdata/ui/TFrm_Adresssuche.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/UiServices.h"
#include "core/ui/WidgetPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QDialog>

using namespace kh;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

class SalesEntryKeys : public kh::test::SalesWindowDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("PREISE")});
        kh::registerDocumentProcedures(kh::db::ProcedureRegistry::global());
        db().exec("UPDATE HAUPTARTIKEL SET HA_PFANDNR = 3, HA_PREIS1 = 2.5, HA_SS_VK = 1, HA_STCK_KG = 1, "
                  "HA_BEZEICHNUNG = 'Äpfel', HA_SUCHNAME = 'APFEL'");
        db().exec("UPDATE KUNDEN SET KD_PREISLISTE = 1, KD_SUCHNAME = 'OBSTHOF'");
        openCustomers();
        // The program's message boxes, answered by keys below.
        kh::setPrompts(&boxen);
        // A window nobody answers would wait for ever: after a while it is closed and named.
        wache = std::make_unique<QTimer>();
        wache->setInterval(200);
        QObject::connect(wache.get(), &QTimer::timeout, [this] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal) {
                wartet = 0;
                return;
            }
            if (++wartet < 15)
                return;
            wartet = 0;
            auto* box = qobject_cast<QMessageBox*>(modal);
            errors << QStringLiteral("unanswered window %1 \"%2\"")
                          .arg(modal->metaObject()->className(), box ? box->text() : modal->windowTitle());
            modal->reject();
        });
        wache->start();
    }
    void TearDown() override
    {
        wache.reset();
        SalesWindowDbTest::TearDown();
    }

    DocumentRulesContext ctx() const override
    {
        DocumentRulesContext c = salesContext(art);
        c.ekOptionen = ekOptionen;
        c.stOptionen = stOptionen;
        c.barverkauf = barverkauf;
        return c;
    }

    void openWindow()
    {
        kh::SalesModuleServices s = windowServices();
        s.defaults = &kh::test::documentModuleDefaults;
        VKBelegUmgebung u;
        u.drucken = [this](kh::db::DataSet&) { befehle << QStringLiteral("drucken"); };
        u.barZahlung = [this](TDMBelegVK&, Currency betrag, Currency gegeben) {
            befehle << QStringLiteral("bar %1 %2").arg(betrag.toDouble()).arg(gegeben.toDouble());
        };
        u.userRecht = [this](int recht) { return recht == 2 && recht2; };
        u.passwort = [] { return true; };
        u.kundeFinden = [this](qint64 n) { return kunden->Locate(QStringLiteral("KD_NUMMER"), n); };
        u.sucheKunde = [this](const QString& vorgabe) {
            TFrm_Adresssuche suche(*kunden, KundenSuche, vorgabe, QApplication::activeWindow());
            return suche.exec() == 1;
        };
        u.eingabe.sucheHauptArtikel = [this]() -> std::optional<VKArtikelWahl> {
            SuchOptionen o{stOptionen, vkOptionen, false};
            if (SucheHauptArtikel(m->TB_HA, m->TB_AR, &m->TB_PA, o, beleg) != 1)
                return std::nullopt;
            return VKArtikelWahl{m->TB_HA.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed(),
                                 beleg.gewaehltePartie};
        };
        showWindow(s, u, 20, QSize(1200, 700));
    }

    QWidget* fokus() const { return QApplication::focusWidget(); }
    bool imGrid() const { return fokus() && (fokus() == w->DBG_Belegpos || w->DBG_Belegpos->isAncestorOf(fokus())); }
    // A key to the focused control (the grid's open cell editor too).
    void taste(int key)
    {
        ASSERT_TRUE(fokus());
        QTest::keyClick(fokus(), Qt::Key(key));
        QTest::qWait(2);
        // A box or search that closed: the window manager activates the window again
        // (the offscreen platform has none).
        if (!fokus() && !QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(w.get());
            QTest::qWait(2);
        }
    }
    void tippen(const QString& text)
    {
        ASSERT_TRUE(fokus());
        for (const QChar c : text) {
            typeText(fokus(), QString(c));
            QTest::qWait(1);
        }
    }
    QString feld() const
    {
        const QModelIndex i = w->DBG_Belegpos->currentIndex();
        return w->DBG_Belegpos->model()->headerData(i.column(), Qt::Horizontal, Qt::UserRole).toString();
    }
    // Enter in the grid until the cursor stands on the column of field (at most a row's width).
    void enterBis(const char* field)
    {
        for (int i = 0; i < 25 && feld() != QLatin1String(field); ++i) {
            taste(Qt::Key_Return);
            ASSERT_TRUE(imGrid()) << "Enter left the grid at " << i;
        }
        ASSERT_EQ(feld().toStdString(), field);
    }
    // A Yes/No box with text, answered Yes by Enter on its default button.
    void jaAuf(const QString& text)
    {
        whenShown<QMessageBox>([this, text](QMessageBox& box) {
            // The box is shown before it has the focus on a busy machine.
            for (int i = 0; i < 400 && !box.isAncestorOf(QApplication::focusWidget()); ++i)
                QTest::qWait(5);
            gesehen << box.text();
            EXPECT_EQ(box.text(), text);
            EXPECT_EQ(QApplication::focusWidget(), box.button(QMessageBox::Yes));
            QTest::keyClick(&box, Qt::Key_Return);
        });
    }
    double zahl(const QString& sql) { return number(sql); }
    std::vector<QVariantList> zeilenDerDb(const QString& sql)
    {
        std::vector<QVariantList> out;
        kh::db::Rows r = db().select(sql);
        while (r.next()) {
            QVariantList z;
            for (int i = 0; i < r.columnCount(); ++i)
                z << r.value(i);
            out.push_back(z);
        }
        return out;
    }

    bool recht2 = false;
    QChar art = u'L';
    bool barverkauf = false;
    QStringList befehle;   // the print dialog and cash payments the window asked for
    std::unique_ptr<QTimer> wache;
    int wartet = 0;
    QString stOptionen = options({});
    kh::WidgetPrompts boxen;
    DocumentContext beleg;
    QStringList gesehen;
};

TEST_P(SalesEntryKeys, ADeliveryNoteTypedByKeysPostsItsLineWithTheDepositLineInEachGrid)
{
    const struct
    {
        const char* name;
        bool erweitert;
        bool auswahlListen;   // general option 34: the price kind is chosen from an in-cell list
    } faelle[] = {{"classic grid", false, false}, {"extended grid", true, false},
                  {"extended grid with in-cell lists", true, true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const bool erweitert = fall.erweitert;
        db().exec("DELETE FROM BELEGPOS");
        db().exec("DELETE FROM BELEG");
        const double lagerVorher = stock(), pfandVorher = depositStock();
        stOptionen = erweitert ? (fall.auswahlListen ? options({33, 34}) : options({33})) : options({});
        gesehen.clear();
        openWindow();
        ASSERT_EQ(w->DBG_Belegpos->objectName(), erweitert ? "DGR_Belegposneu" : "DGR_Belegpos");

        // An empty type: "NEU" has the focus; Enter presses it, Enter answers Yes.
        ASSERT_EQ(fokus(), w->Bt_NeuerBeleg);
        jaAuf(QStringLiteral("Wollen Sie einen neuen Warenausgangsbeleg erstellen?"));
        taste(Qt::Key_Return);
        ASSERT_EQ(gesehen.size(), 1);
        ASSERT_EQ(m->TB_BelegVK.State(), kh::db::DataSetState::Insert);
        ASSERT_EQ(fokus(), w->Ed_Kunde);

        // F4: the customer search, the number typed there and taken with Enter.
        whenShown<TFrm_Adresssuche>([](TFrm_Adresssuche& s) {
            typeText(s.Ed_Suchfeld, QStringLiteral("10001"));
            QTest::keyClick(s.Ed_Suchfeld, Qt::Key_Return);
        });
        taste(Qt::Key_F4);
        EXPECT_EQ(m->TB_BelegVK.FieldByName("BE_ADRESSNR").asInteger(), 10001);
        EXPECT_EQ(w->Ed_Kunde->text(), "10001");

        // Enter moves on through the header into the line grid; it presses no look-up button on the way.
        for (int i = 0; i < 15 && !imGrid(); ++i) {
            ASSERT_FALSE(qobject_cast<QPushButton*>(fokus()))
                << "Enter stops on the button " << fokus()->objectName().toStdString();
            taste(Qt::Key_Return);
        }
        ASSERT_TRUE(imGrid()) << (fokus() ? fokus()->objectName().toStdString() : "no focus");
        // Entering the grid stored the header and started the first line in the kind column.
        EXPECT_EQ(zahl("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'L' AND BE_ADRESSNR = 10001"), 1);
        ASSERT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Insert);
        ASSERT_EQ(feld().toStdString(), "BP_POSART");

        // "A" and Enter; the article search is answered by its search name and Enter.
        whenShown<TFrm_Hauptsuche>([](TFrm_Hauptsuche& s) {
            typeText(s.Ed_Suchfeld, QStringLiteral("APF"));
            QTest::keyClick(s.Ed_Suchfeld, Qt::Key_Return);
        });
        tippen(QStringLiteral("A"));
        taste(Qt::Key_Return);
        if (erweitert) {
            // The extended grid looks the article up when its empty number column is left.
            ASSERT_EQ(feld().toStdString(), "BP_HAUPTARTIKEL");
            taste(Qt::Key_Return);
        }
        EXPECT_EQ(m->Tb_BelegPosVK.FieldByName("BP_HAUPTARTIKEL").asString().trimmed(), "A1");
        EXPECT_EQ(m->Tb_BelegPosVK.FieldByName("BP_BEZEICHNUNG").asString(), "Äpfel");

        if (fall.auswahlListen) {
            // Space drops the list down; Enter takes "Kolli" and Enter closes the cell.
            enterBis("BP_PREISART");
            taste(Qt::Key_Space);
            ASSERT_NE(fokus()->window(), w.get()) << "the list did not drop down";
            taste(Qt::Key_Return);
            ASSERT_TRUE(qobject_cast<QComboBox*>(fokus()));
            EXPECT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Insert) << "the open list dropped the line";
            taste(Qt::Key_Return);
        }
        enterBis("BP_KART_ANZAHL");
        tippen(QStringLiteral("10"));
        enterBis("BP_GESAMT");
        taste(Qt::Key_Return);

        // Posted, the deposit line after it, the grid on a new line in the kind column.
        EXPECT_EQ(lineCount(), 2);
        EXPECT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Insert);
        EXPECT_EQ(feld().toStdString(), "BP_POSART");
        EXPECT_TRUE(imGrid());

        // Esc ends the entry (the extended grid first drops the new line): the number entry.
        for (int i = 0; i < 2 && fokus() != w->Ed_Nummer; ++i)
            taste(Qt::Key_Escape);
        EXPECT_EQ(fokus(), w->Ed_Nummer);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(m->Tb_BelegPosVK.isEditing());
        EXPECT_FALSE(m->TB_BelegVK.isEditing());

        // The database: the article line and its deposit line, both booked.
        const auto zeilen = zeilenDerDb("SELECT BP_POSART, BP_HAUPTARTIKEL, BP_KART_ANZAHL, BP_EINZELPREIS, BP_NETTO "
                                 "FROM BELEGPOS ORDER BY BP_POSNR");
        ASSERT_EQ(zeilen.size(), 2u);
        EXPECT_EQ(zeilen[0][0].toString().trimmed(), "A");
        EXPECT_EQ(zeilen[0][1].toString().trimmed(), "A1");
        EXPECT_DOUBLE_EQ(kh::test::toNumber(zeilen[0][2]), 10);
        EXPECT_DOUBLE_EQ(kh::test::toNumber(zeilen[0][3]), 2.5);
        EXPECT_DOUBLE_EQ(kh::test::toNumber(zeilen[0][4]), 25);
        EXPECT_EQ(zeilen[1][0].toString().trimmed(), "P");
        EXPECT_EQ(zeilen[1][1].toString().trimmed(), "3");
        EXPECT_DOUBLE_EQ(kh::test::toNumber(zeilen[1][2]), 10);
        EXPECT_DOUBLE_EQ(stock(), lagerVorher - 10);
        EXPECT_DOUBLE_EQ(depositStock(), pfandVorher + 10);
        EXPECT_DOUBLE_EQ(kh::test::toNumber(zeilen[1][4]), 15);
        EXPECT_DOUBLE_EQ(zahl("SELECT BE_NETTO FROM BELEG"), 40);

        w.reset();
        m.reset();
    }
}

TEST_P(SalesEntryKeys, TheLinesOfAHandedOverDocumentTakeNoInputUntilItIsUnlocked)
{
    // Two handed-over delivery notes, one with a line and one without.
    {
        auto vorher = makeModule(QStringLiteral("L"));
        newDocument(*vorher);
        newDocument(*vorher);
        appendArticleLine(*vorher, 10);
        vorher->PostLine();
    }
    db().exec("UPDATE BELEG SET BE_GDI = ?", {true});
    recht2 = true;
    openWindow();
    auto* grid = static_cast<VKBelegposGrid*>(w->DBG_Belegpos);
    ASSERT_EQ(w->BPanel->property("sperrfarbe").toString(), "red");
    auto editorOffen = [grid] {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return true;
        return false;
    };

    grid->setFocus();
    QTest::qWait(5);
    ASSERT_TRUE(imGrid());
    enterBis("BP_KART_ANZAHL");
    tippen(QStringLiteral("5"));
    EXPECT_FALSE(editorOffen());
    taste(Qt::Key_Return);
    EXPECT_FALSE(m->Tb_BelegPosVK.isEditing());
    EXPECT_EQ(zahl("SELECT BP_KART_ANZAHL FROM BELEGPOS"), 10);

    // The document without lines gets no new line on entering the grid.
    taste(Qt::Key_Escape);
    ASSERT_EQ(fokus(), w->Ed_Nummer);
    m->TB_BelegVK.First();
    ASSERT_EQ(w->BPanel->property("sperrfarbe").toString(), "red");
    grid->setFocus();
    QTest::qWait(5);
    EXPECT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Browse);
    taste(Qt::Key_Escape);

    // Unlocked with right 2 and the password, the line takes the colli count.
    m->TB_BelegVK.Last();
    QTest::mouseDClick(w->BPanel, Qt::LeftButton);
    ASSERT_EQ(w->BPanel->property("sperrfarbe").toString(), "lime");
    grid->setFocus();
    QTest::qWait(5);
    enterBis("BP_KART_ANZAHL");
    tippen(QStringLiteral("5"));
    EXPECT_TRUE(editorOffen());
    taste(Qt::Key_Return);
    EXPECT_EQ(m->Tb_BelegPosVK.FieldByName("BP_KART_ANZAHL").asFloat(), 5);
}

TEST_P(SalesEntryKeys, EscAfterTheLinesAsksToPrintAndBooksTheCashPayment)
{
    const struct
    {
        const char* name;
        QChar art;
        bool barverkauf;
        std::initializer_list<int> optionen;
        QStringList fragen;    // answered Yes by Enter
        QStringList befehle;
    } faelle[] = {
        {"print at once", u'L', false, {3, 5, 9, 1}, {"Beleg drucken ?"}, {"drucken"}},
        {"no print option", u'L', false, {3, 5, 9}, {}, {}},
        // 10 colli at 2.50 and the deposit 15.00, with 7 % tax.
        {"cash sale paid at once", u'R', true, {3, 5, 9, 28}, {}, {"bar 42.8 0"}},
    };
    // Printing reads the open items beside the header.
    kh::test::createViews(db(), {QStringLiteral("OPLISTE")});
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        db().exec("DELETE FROM BELEGPOS");
        db().exec("DELETE FROM BELEG");
        vkOptionen = options(fall.optionen);
        art = fall.art;
        barverkauf = fall.barverkauf;
        {
            auto vorher = makeModule(QString(art));
            newDocument(*vorher);
            appendArticleLine(*vorher, 10);
            vorher->PostLine();
        }
        befehle.clear();
        gesehen.clear();
        openWindow();
        w->DBG_Belegpos->setFocus();
        QTest::qWait(5);
        ASSERT_TRUE(imGrid());
        for (const QString& frage : fall.fragen)
            jaAuf(frage);
        taste(Qt::Key_Escape);
        EXPECT_EQ(gesehen, fall.fragen);
        EXPECT_EQ(befehle, fall.befehle);
        EXPECT_EQ(fokus(), w->Ed_Nummer);
        w.reset();
        m.reset();
    }
}

KH_INSTANTIATE_DB_TEST(SalesEntryKeys);

} // namespace
