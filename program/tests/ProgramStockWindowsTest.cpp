// The stock windows in the main program on both engines, built by the
// program's wiring: a stock batch made, typed, booked and dropped in the
// batch window; a stocktaking prepared and booked in the stocktaking window.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/db/Field.h"
#include "core/db/ReadingLogin.h"
#include "core/ui/TFRM_MENUE.h"
#include "stock/TDMBESTAND.h"
#include "stock/TDMLAGERST.h"
#include "stock/lists/ui/TFrm_IndAusw.h"
#include "stock/ui/TFrm_Inventur.h"
#include "stock/ui/TFrm_LagerStapel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QListWidget>
#include <QPushButton>

using namespace kh;

namespace {

class ProgramStockWindows : public test::ProgramWindowsTest
{
protected:
    ProgramStockWindows() : ProgramWindowsTest({}) {}
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
        menu = std::make_unique<TFRM_MENUE>(*session);
        logIn(*menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_LAGER) "
                                 "VALUES ('A1', 'Elstar', 1.2, ?)"),
                  {true});
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_KOLLIBESTAND, "
                                 "AR_EKMENGE, AR_KOLLIEK, AR_VKMENGE, AR_KOLLIVK, AR_VORJAHR, AR_INVENTUR) "
                                 "VALUES ('A1', 'Elstar', 0, 0, 0, 0, 0, 0, 0, 0)"));
    }
    void TearDown() override
    {
        menu.reset();
        ProgramWindowsTest::TearDown();
    }
    template<class Window>
    void inWindow(const char* action, const std::function<void(Window&)>& steps)
    {
        bool shown = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* form = qobject_cast<Window*>(&window)) {
                shown = true;
                form->FormActivate();
                steps(*form);
            }
            window.close();
        });
        ASSERT_TRUE(menu->ActionList1.contains(QString::fromLatin1(action)));
        menu->ActionList1.value(QString::fromLatin1(action))->trigger();
        EXPECT_TRUE(shown) << action;
    }
    double stock() { return db().selectValue(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL")).toDouble(); }
    std::unique_ptr<TFRM_MENUE> menu;
};

TEST_P(ProgramStockWindows, ABatchIsMadeTypedBookedAndDroppedInTheBatchWindow)
{
    inWindow<TFrm_LagerStapel>("Lagerbuchung", [&](TFrm_LagerStapel& w) {
        w.SB_Stapel->click();
        ASSERT_EQ(w.lb_tables->count(), 1) << errors.join(u'\n').toStdString();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelA;
        ASSERT_TRUE(rows.isEditing()) << errors.join(u'\n').toStdString();
        rows.FieldByName(QStringLiteral("BP_BELEGART")).setAsString(QStringLiteral("Z"));
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("A1"));
        rows.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setAsFloat(10);
        rows.FieldByName(QStringLiteral("BP_MENGE")).setAsFloat(10);
        rows.Post();
        w.SB_Buchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Die Daten wurden verbucht -  Wollen Sie %1 jetzt löschen?")
                                           .arg(QStringLiteral("ST_") +
                                                QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))) ;
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")).toInt(), 1);
}

TEST_P(ProgramStockWindows, AStocktakingIsPreparedAndBookedInTheStocktakingWindow)
{
    inWindow<TFrm_Inventur>("Inventur", [&](TFrm_Inventur& w) {
        w.INVDaten->click();
        kh::db::Table& rows = DMBESTAND->Tb_Inventur;
        ASSERT_TRUE(rows.Active());
        ASSERT_EQ(rows.RecordCount(), 1) << errors.join(u'\n').toStdString();
        rows.Edit();
        rows.FieldByName(QStringLiteral("IV_ISTMENGE")).setAsFloat(7);
        rows.FieldByName(QStringLiteral("IV_ISTKOLLI")).setAsFloat(7);
        rows.Post();
        w.InBuchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 7);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("1 Inventurdatensätze wurden verbucht")));
}

TEST_P(ProgramStockWindows, AnOwnEvaluationReadsWithItsParameterAndWritesOnlyAfterThePassword)
{
    if (isPostgres()) { // the reading login a new server tenant gets
        ASSERT_TRUE(kh::db::setUpReadingLogin(
            db(), kh::db::readingLoginName(db().selectValue(QStringLiteral("SELECT current_database()")).toString())));
    }
    QDir().mkpath(dm->SQLVerzeichnis);
    const auto script = [&](const char* name, const QByteArray& text) {
        QFile f(QDir(dm->SQLVerzeichnis).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    script("SQL_ARTIKEL.SQL", "* Artikel nach Nummer\r\n#  ART_*.rtm\r\nSELECT HA_ARTIKELNUMMER, HA_BEZEICHNUNG\r\n"
                              "FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = :Nummer\r\n");
    script("sql_weg.sql", "* weg damit\r\ndelete from HAUPTARTIKEL\r\n");
    int passwordAsked = 0;
    bool passwordRight = false;
    inWindow<TFrm_IndAusw>("IndAusw", [&](TFrm_IndAusw& w) {
        ASSERT_EQ(w.FLB_SQL->count(), 2);
        w.FLB_SQL->setCurrentRow(0);
        EXPECT_EQ(w.ST_REPORT->text(), QStringLiteral("REPORT : ART_*.rtm"));
        ASSERT_EQ(w.SG_Params->rowCount(), 1);
        EXPECT_EQ(w.SG_Params->item(0, 0)->text(), QStringLiteral("Nummer"));
        w.SG_Params->item(0, 1)->setText(QStringLiteral("x' OR '1'='1"));
        ASSERT_TRUE(w.Abfragestarten()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(w.QAusw.RecordCount(), 0);
        w.SG_Params->item(0, 1)->setText(QStringLiteral("A1"));
        ASSERT_TRUE(w.Abfragestarten()) << errors.join(u'\n').toStdString();
        ASSERT_EQ(w.QAusw.RecordCount(), 1);
        EXPECT_EQ(w.QAusw.FieldByName(QStringLiteral("HA_BEZEICHNUNG")).asString(), QStringLiteral("Elstar"));

        // a lower-case delete: refused by the engine, run only after the password
        w.FLB_SQL->setCurrentRow(1);
        EXPECT_EQ(w.ST_REPORT->text(), QStringLiteral("REPORT : ***"));
        w.Passwort = [&] { ++passwordAsked; return passwordRight; };
        EXPECT_FALSE(w.Abfragestarten());
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")).toInt(), 1);
        passwordRight = true;
        EXPECT_TRUE(w.Abfragestarten()) << errors.join(u'\n').toStdString();
        EXPECT_FALSE(w.QAusw.Active());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(passwordAsked, 2);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")).toInt(), 0);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL WHERE PR_AKTION = 'SQL'")).toInt(), 1);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Abfrage starten")));
}

KH_INSTANTIATE_DB_TEST(ProgramStockWindows);

} // namespace
