// The change of the home currency on a small tenant: the old home currency
// "DM" (number 1, factor 1.95583), the euro (2) and the dollar (3), with one
// row per currency in every table that carries a currency number, and one
// row of each converted and each untouched amount.
#include "masterdata/HWUmstellung.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"
#include "masterdata/ui/TFrm_HWUM.h"
#include "masterdata/ui/TFrm_Waehrung.h"

#include "core/app/ErrorTags.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

const QString kEuro = QString(QChar(0x20AC));
const QString kBackupNotice = QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!");
const QString kDoneNotice = QStringLiteral("Bitte stellen Sie Ihren PC auf die neue Währung ein !");
const QString kFailNotice = QStringLiteral("Der Vorgang konnte nicht korrekt beendet werden !\r\n"
                                           "Spielen Sie die Datensicherung ein und wiederholen Sie den Vorgang!");

class HWUmstellungTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("PARAMETER"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG"),
                                      QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                      QStringLiteral("BELEGPOS"), QStringLiteral("ZAHLUNGEN"), QStringLiteral("HAUPTARTIKEL"),
                                      QStringLiteral("ARTIKEL"), QStringLiteral("PFANDART"), QStringLiteral("GRUENERPUNKT"),
                                      QStringLiteral("ADRARTIKEL"), QStringLiteral("PARTIE")});
        // The cash book's days (only the column the change touches).
        db().exec(QStringLiteral("CREATE TABLE KASSENTAGE (KT_LFD INTEGER PRIMARY KEY, KT_WAEHRUNG INTEGER)"));

        waehrung(1, QStringLiteral("DM"), QStringLiteral("DM"), 1.95583, false);
        waehrung(2, QStringLiteral("Euro"), kEuro, 1, true);
        waehrung(3, QStringLiteral("Dollar"), QStringLiteral("$"), 1.2, false);
        for (int wa = 1; wa <= 3; ++wa) {
            ins("KUNDEN", {{"KD_NUMMER", 10 + wa}, {"KD_WAEHRUNG", wa}});
            ins("LIEFER", {{"LI_NUMMER", 20 + wa}, {"LI_WAEHRUNG", wa}});
            ins("BELEG", {{"BE_NUMMER", 30 + wa}, {"BE_WAEHRKZ", wa}});
            ins("ZAHLUNGEN", {{"ZA_BELEG", 40 + wa}, {"ZA_WAEHRUNG", wa}});
            ins("KASSENTAGE", {{"KT_LFD", 50 + wa}, {"KT_WAEHRUNG", wa}});
        }
        ins("HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "A1"}, {"HA_EKPREIS", 3.91166}, {"HA_PREIS1", 19.5583},
                             {"HA_PREIS10", 1.95583}, {"HA_KOLLIPREIS", 19.5583}});
        ins("ARTIKEL", {{"AR_ARTIKELNUMMER", "A1"}, {"AR_EKPREIS", 3.91166}, {"AR_VKPREIS", 19.5583},
                        {"AR_BEWERT", 9.77915}, {"AR_DEKPREIS", 19.5583}});
        ins("PFANDART", {{"PF_NUMMER", 1}, {"PF_PREIS", 7.82332}});
        ins("GRUENERPUNKT", {{"GP_MATNR", "001"}, {"GP_DMKG", 1.95583}});
        ins("ADRARTIKEL", {{"AA_ADRNR", 11}, {"AA_HARTNR", "A1"}, {"AA_PREIS", 19.5583}, {"AA_ADPREIS", 19.5583}});
        ins("PARTIE", {{"PA_NUMMER", 1}, {"PA_EKPREIS", 19.5583}, {"PA_VKPREIS", 19.5583}});
        ins("BELEGPOS", {{"BP_POSNR", 1}, {"BP_LPREIS", 19.5583}, {"BP_EINZELPREIS", 19.5583}});
        ins("BELEGPOS", {{"BP_POSNR", 2}, {"BP_EINZELPREIS", 19.5583}});

        services = std::make_unique<kh::test::RecordingServices>();
        env = std::make_unique<kh::test::TestUmgebung>(db());
        stamm = std::make_unique<TDMSTAMM>(*env);
        basis = std::make_unique<TDMBASIS>(db());
        prompts = std::make_unique<ScriptedPrompts>();
        stamm->TB_Waehrung.Open();
    }
    void TearDown() override
    {
        prompts.reset();
        basis.reset();
        stamm.reset();
        env.reset();
        services.reset();
        DbEngineTest::TearDown();
    }

    void ins(const char* table, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        QVariantMap row;
        for (const auto& [k, v] : values)
            row.insert(QString::fromLatin1(k), v);
        kh::test::insertRow(db(), QString::fromLatin1(table), row);
    }
    void waehrung(int nr, const QString& name, const QString& kuerzel, double faktor, bool euro)
    {
        kh::test::insertRow(db(), QStringLiteral("WAEHRUNG"),
                            {{QStringLiteral("WA_NR"), nr}, {QStringLiteral("WA_BEZEICHNUNG"), name},
                             {QStringLiteral("WA_KUEZEL"), kuerzel}, {QStringLiteral("WA_FAKTOR"), faktor},
                             {QStringLiteral("WA_NK"), 2}, {QStringLiteral("WA_EUROKZ"), euro}});
    }

    // Runs the change to currency number neu with the question answered Yes;
    // the log lines are collected in log.
    bool umstellen(HWUmstellung& u, int neu)
    {
        u.Protokoll = [this](const QString& line) { log << line; };
        u.ProtokollLeeren = [this] { log.clear(); };
        EXPECT_TRUE(u.Aktivieren());
        EXPECT_TRUE(stamm->TB_Waehrung.Locate(QStringLiteral("WA_NR"), neu));
        prompts->answers = {PromptYes};
        return u.Starten();
    }

    // "number:name:factor" of every currency in number order.
    QStringList waehrungen()
    {
        QStringList rows;
        kh::db::Rows r = db().select(QStringLiteral("SELECT WA_NR, WA_BEZEICHNUNG, WA_FAKTOR FROM WAEHRUNG ORDER BY WA_NR"));
        while (r.next())
            rows << QStringLiteral("%1:%2:%3").arg(r.value(0).toInt()).arg(r.value(1).toString().trimmed())
                        .arg(r.value(2).toDouble(), 0, 'g', 10);
        return rows;
    }
    // The currency numbers of a table ordered by its key, "key=number".
    QStringList nummern(const QString& table, const QString& key, const QString& column)
    {
        QStringList rows;
        kh::db::Rows r = db().select(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(key, column, table));
        while (r.next())
            rows << QStringLiteral("%1=%2").arg(r.value(0).toInt()).arg(r.value(1).toInt());
        return rows;
    }
    QVariant wert(const QString& sql)
    {
        kh::db::Rows r = db().select(sql);
        return r.next() ? r.value(0) : QVariant();
    }
    // An amount as stored, to four decimals.
    Currency betrag(const QString& sql) { return Currency::fromVariant(wert(sql)); }

    std::unique_ptr<kh::test::RecordingServices> services;
    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
    std::unique_ptr<TDMBASIS> basis;
    std::unique_ptr<ScriptedPrompts> prompts;
    QStringList log;
};

TEST_P(HWUmstellungTest, ChangeToTheEuroRenumbersConvertsAndLogsEveryStep)
{
    HWUmstellung u(*stamm, *basis);
    u.LieferantenUmsetzen = true;
    ASSERT_TRUE(umstellen(u, 2));

    EXPECT_EQ(prompts->texts(),
              (QStringList{kBackupNotice, QStringLiteral("Währungen jetzt umstellen !\n\n Old DM(1) New Euro(2)"), kDoneNotice}));
    EXPECT_EQ(log, (QStringList{
                       "*** S T A R T ***", "Old Hauswährung :  DM", "New Hauswährung :  Euro", "",
                       "S T A R T",
                       "Start Kundenumstellung",
                       "Start Lieferantenumstellung", ".... Part 1", ".... Part 3",
                       "Start Belegumstellung", ".... Part 1", ".... Part 2", ".... Part 3",
                       "Start Kassenbuch Umstellung", ".... Part 1", ".... Part 2", ".... Part 3",
                       "Start Zahlungen Umstellung", ".... Part 1", ".... Part 2", ".... Part 3",
                       "Start Pfandartenumstellung", "Start DSD-Daten Umstellung", "Start Partie/Lagerumstellung",
                       "Start Hauptartikelumstellung", "Start Adress/Artikelumstellung", "Start Belegpositionsumstellung",
                       "***  E n d e ! ***"}));

    // The euro is number 1; the non-euro rates are now against it, to five decimals.
    EXPECT_EQ(waehrungen(), (QStringList{"1:Euro:1", "2:DM:1", "3:Dollar:0.61355"}));
    // Documents, cash-book days and payments keep their real currency ...
    EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), (QStringList{"31=2", "32=1", "33=3"}));
    EXPECT_EQ(nummern("KASSENTAGE", "KT_LFD", "KT_WAEHRUNG"), (QStringList{"51=2", "52=1", "53=3"}));
    EXPECT_EQ(nummern("ZAHLUNGEN", "ZA_BELEG", "ZA_WAEHRUNG"), (QStringList{"41=2", "42=1", "43=3"}));
    // ... customers without their box keep their numbers (the euro ones now
    // read as DM); suppliers of both end in the euro.
    EXPECT_EQ(nummern("KUNDEN", "KD_NUMMER", "KD_WAEHRUNG"), (QStringList{"11=1", "12=2", "13=3"}));
    EXPECT_EQ(nummern("LIEFER", "LI_NUMMER", "LI_WAEHRUNG"), (QStringList{"21=1", "22=1", "23=3"}));

    const Currency zehn = Currency::fromDouble(10);
    const Currency alt = Currency::fromDouble(19.5583);
    struct Case { const char* sql; Currency expected; };
    const Case cases[] = {
        {"SELECT HA_PREIS1 FROM HAUPTARTIKEL", zehn},
        {"SELECT HA_PREIS10 FROM HAUPTARTIKEL", Currency::fromDouble(1)},
        {"SELECT HA_EKPREIS FROM HAUPTARTIKEL", Currency::fromDouble(2)},
        {"SELECT HA_KOLLIPREIS FROM HAUPTARTIKEL", alt},
        {"SELECT AR_VKPREIS FROM ARTIKEL", zehn},
        {"SELECT AR_EKPREIS FROM ARTIKEL", Currency::fromDouble(2)},
        {"SELECT AR_BEWERT FROM ARTIKEL", Currency::fromDouble(5)},
        {"SELECT AR_DEKPREIS FROM ARTIKEL", alt},
        {"SELECT PF_PREIS FROM PFANDART", Currency::fromDouble(4)},
        {"SELECT GP_DMKG FROM GRUENERPUNKT", Currency::fromDouble(1)},
        {"SELECT AA_PREIS FROM ADRARTIKEL", zehn},
        {"SELECT AA_ADPREIS FROM ADRARTIKEL", alt},
        {"SELECT PA_EKPREIS FROM PARTIE", alt},
        {"SELECT PA_VKPREIS FROM PARTIE", alt},
        {"SELECT BP_LPREIS FROM BELEGPOS WHERE BP_POSNR = 1", zehn},
        {"SELECT BP_EINZELPREIS FROM BELEGPOS WHERE BP_POSNR = 1", alt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(betrag(QString::fromLatin1(c.sql)), c.expected) << c.sql;
    EXPECT_TRUE(wert(QStringLiteral("SELECT BP_LPREIS FROM BELEGPOS WHERE BP_POSNR = 2")).isNull());

    // Closing brings the table back, and with it the new home currency.
    EXPECT_FALSE(stamm->TB_Waehrung.Active());
    u.Schliessen();
    EXPECT_TRUE(stamm->TB_Waehrung.Active());
    EXPECT_DOUBLE_EQ(stamm->HauswaehrungFaktor, 1.0);
    EXPECT_EQ(stamm->HauswaehrungSymbol.trimmed(), kEuro);
}

TEST_P(HWUmstellungTest, NonEuroCurrencyKeepsTheRatesAndCustomersFollowTheirBox)
{
    HWUmstellung u(*stamm, *basis);
    u.KundenUmsetzen = true;
    ASSERT_TRUE(umstellen(u, 3));

    EXPECT_EQ(waehrungen(), (QStringList{"1:Dollar:1.2", "2:Euro:1", "3:DM:1.95583"}));
    // Customers of the dollar and of the DM all end in the new home currency.
    EXPECT_EQ(nummern("KUNDEN", "KD_NUMMER", "KD_WAEHRUNG"), (QStringList{"11=1", "12=2", "13=1"}));
    EXPECT_EQ(nummern("LIEFER", "LI_NUMMER", "LI_WAEHRUNG"), (QStringList{"21=1", "22=2", "23=3"}));
    EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), (QStringList{"31=3", "32=2", "33=1"}));
    // The prices are divided all the same.
    EXPECT_EQ(betrag(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), Currency::fromDouble(10));
    EXPECT_EQ(log.mid(5, 4), (QStringList{"Start Kundenumstellung", ".... Part 1", ".... Part 2",
                                          "Start Lieferantenumstellung"}));
}

TEST_P(HWUmstellungTest, RefusalsChangeNothing)
{
    const QStringList vorher = waehrungen();
    const auto unveraendert = [&] {
        EXPECT_EQ(waehrungen(), vorher);
        EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), (QStringList{"31=1", "32=2", "33=3"}));
        EXPECT_EQ(betrag(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), Currency::fromDouble(19.5583));
    };

    // The home currency itself chosen: no question, nothing done, the window may try again.
    {
        HWUmstellung u(*stamm, *basis);
        ASSERT_TRUE(u.Aktivieren());
        stamm->TB_Waehrung.First();
        prompts->defaultAnswer = PromptYes;
        EXPECT_FALSE(u.Starten());
        EXPECT_EQ(prompts->texts().last(), QStringLiteral("Bitte andere Währung auswählen !"));
        EXPECT_FALSE(u.Gelaufen);
        unveraendert();
    }
    // No to the question.
    {
        HWUmstellung u(*stamm, *basis);
        ASSERT_TRUE(u.Aktivieren());
        stamm->TB_Waehrung.Locate(QStringLiteral("WA_NR"), 2);
        prompts->answers = {PromptNo};
        EXPECT_FALSE(u.Starten());
        EXPECT_TRUE(prompts->texts().last().startsWith(QStringLiteral("Währungen jetzt umstellen !")));
        unveraendert();
    }
    // Another user works with the documents: the activation stops before
    // taking the old home currency, and the start is refused.
    {
        auto other = openSecondConnection();
        kh::db::Table belege(*other, QStringLiteral("BELEG"));
        belege.Open();
        prompts->shown.clear();
        HWUmstellung u(*stamm, *basis);
        EXPECT_FALSE(u.Aktivieren());
        EXPECT_FALSE(u.AlteWaehrung.has_value());
        stamm->TB_Waehrung.Locate(QStringLiteral("WA_NR"), 2);
        EXPECT_FALSE(u.Starten());
        EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("Bitte veranlassen Sie, dass alle User KISTENHOF beenden !"),
                                                 QStringLiteral("Die bisherige Hauswährung ist nicht bekannt !")}));
        unveraendert();
        belege.Close();
    }
    // An old home currency without a factor: dividing by it would empty the prices.
    {
        db().exec(QStringLiteral("UPDATE WAEHRUNG SET WA_FAKTOR = 0 WHERE WA_NR = 1"));
        stamm->TB_Waehrung.Refresh();
        prompts->shown.clear();
        HWUmstellung u(*stamm, *basis);
        ASSERT_TRUE(u.Aktivieren());
        stamm->TB_Waehrung.Locate(QStringLiteral("WA_NR"), 2);
        prompts->defaultAnswer = PromptYes;
        EXPECT_FALSE(u.Starten());
        EXPECT_EQ(prompts->texts().last(), QStringLiteral("Die bisherige Hauswährung hat keinen Wechselkurs !"));
        EXPECT_FALSE(u.Gelaufen);
        EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), (QStringList{"31=1", "32=2", "33=3"}));
        EXPECT_EQ(betrag(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), Currency::fromDouble(19.5583));
    }
    // No currency at all.
    {
        stamm->TB_Waehrung.Close();
        db().exec(QStringLiteral("DELETE FROM WAEHRUNG"));
        stamm->TB_Waehrung.AfterOpen = nullptr; // keep the table empty
        stamm->TB_Waehrung.Open();
        prompts->shown.clear();
        HWUmstellung u(*stamm, *basis);
        EXPECT_FALSE(u.Aktivieren());
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Keine Währungen vorhanden !")});
        EXPECT_FALSE(u.Starten());
    }
}

TEST_P(HWUmstellungTest, ATenantWithoutCashBookIsChangedToTheEnd)
{
    db().exec(QStringLiteral("DROP TABLE KASSENTAGE"));
    HWUmstellung u(*stamm, *basis);
    ASSERT_TRUE(umstellen(u, 2));
    EXPECT_EQ(prompts->texts().last(), kDoneNotice);
    const int kasse = int(log.indexOf(QStringLiteral("Start Kassenbuch Umstellung")));
    ASSERT_GE(kasse, 0);
    EXPECT_EQ(log.at(kasse + 1), QStringLiteral("Start Zahlungen Umstellung"));
    EXPECT_EQ(log.last(), QStringLiteral("***  E n d e ! ***"));
    EXPECT_EQ(nummern("ZAHLUNGEN", "ZA_BELEG", "ZA_WAEHRUNG"), (QStringList{"41=2", "42=1", "43=3"}));
    EXPECT_EQ(betrag(QStringLiteral("SELECT BP_LPREIS FROM BELEGPOS WHERE BP_POSNR = 1")), Currency::fromDouble(10));
}

TEST_P(HWUmstellungTest, FailingCustomerStepLeavesTheCurrencyTableRenumbered)
{
    // The customers' currency column is gone, so their update fails.
    db().exec(QStringLiteral("DROP TABLE KUNDEN"));
    HWUmstellung u(*stamm, *basis);
    u.KundenUmsetzen = true;
    try {
        umstellen(u, 2);
        ADD_FAILURE() << "the change went through";
    } catch (const std::exception& e) {
        EXPECT_TRUE(errorMessage(e).startsWith(QStringLiteral("HWU-(12) "))) << errorMessage(e).toStdString();
    }
    EXPECT_TRUE(u.Gelaufen);
    EXPECT_EQ(prompts->texts().last(), kFailNotice);
    EXPECT_EQ(log.mid(4), (QStringList{"S T A R T", "Start Kundenumstellung", "***  E n d e ! ***"}));
    // The currency table's step was stored before; the later steps never ran.
    EXPECT_EQ(waehrungen(), (QStringList{"1:Euro:1", "2:DM:1", "3:Dollar:0.61355"}));
    EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), (QStringList{"31=1", "32=2", "33=3"}));
    EXPECT_EQ(betrag(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), Currency::fromDouble(19.5583));
    // The after-open rule is back: opening again takes the new home currency.
    u.Schliessen();
    EXPECT_EQ(stamm->HauswaehrungSymbol.trimmed(), kEuro);
}

// The cash book's third update fails (a check the test puts on the table):
// the steps before stay done, the cash book is untouched, and the next start
// converts only what is left, with the currencies of the first start.
TEST_P(HWUmstellungTest, AnInterruptedChangeIsFinishedByTheNextStartWithoutConvertingTwice)
{
    const auto kasse = [this](bool mitSperre) {
        db().exec(QStringLiteral("DROP TABLE KASSENTAGE"));
        db().exec(QStringLiteral("CREATE TABLE KASSENTAGE (KT_LFD INTEGER PRIMARY KEY, KT_WAEHRUNG INTEGER%1)")
                      .arg(mitSperre ? QStringLiteral(" CHECK (KT_LFD <> 52 OR KT_WAEHRUNG <> 1)") : QString()));
        for (int wa = 1; wa <= 3; ++wa)
            ins("KASSENTAGE", {{"KT_LFD", 50 + wa}, {"KT_WAEHRUNG", wa}});
    };
    kasse(true);
    {
        HWUmstellung u(*stamm, *basis);
        u.LieferantenUmsetzen = true;
        try {
            umstellen(u, 2);
            ADD_FAILURE() << "the change went through";
        } catch (const std::exception& e) {
            EXPECT_TRUE(errorMessage(e).startsWith(QStringLiteral("HWU-(28) "))) << errorMessage(e).toStdString();
        }
        EXPECT_EQ(u.ErledigteSchritte, 4);
        EXPECT_EQ(prompts->texts().last(), kFailNotice);
        u.Schliessen();
    }
    const QStringList waehrungenNachher{"1:Euro:1", "2:DM:1", "3:Dollar:0.61355"};
    const QStringList belegeNachher{"31=2", "32=1", "33=3"};
    EXPECT_EQ(waehrungen(), waehrungenNachher);
    EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), belegeNachher);
    // The step that failed after two of its updates left nothing behind.
    EXPECT_EQ(nummern("KASSENTAGE", "KT_LFD", "KT_WAEHRUNG"), (QStringList{"51=1", "52=2", "53=3"}));
    EXPECT_EQ(nummern("ZAHLUNGEN", "ZA_BELEG", "ZA_WAEHRUNG"), (QStringList{"41=1", "42=2", "43=3"}));
    EXPECT_EQ(betrag(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), Currency::fromDouble(19.5583));

    // The cause removed, a new window starts again: it names DM and the euro
    // as the first time, whatever row the grid stands on.
    kasse(false);
    {
        HWUmstellung u(*stamm, *basis);
        prompts->shown.clear();
        ASSERT_TRUE(umstellen(u, 3));
        EXPECT_TRUE(u.Fortsetzung);
        EXPECT_EQ(prompts->texts(), (QStringList{kBackupNotice, QStringLiteral("Währungen jetzt umstellen !\n\n Old DM(1) New Euro(2)"),
                                                 kDoneNotice}));
        EXPECT_EQ(log, (QStringList{"*** S T A R T ***", "Old Hauswährung :  DM", "New Hauswährung :  Euro", "",
                                    "Start Kassenbuch Umstellung", ".... Part 1", ".... Part 2", ".... Part 3",
                                    "Start Zahlungen Umstellung", ".... Part 1", ".... Part 2", ".... Part 3",
                                    "Start Pfandartenumstellung", "Start DSD-Daten Umstellung",
                                    "Start Partie/Lagerumstellung", "Start Hauptartikelumstellung",
                                    "Start Adress/Artikelumstellung", "Start Belegpositionsumstellung",
                                    "***  E n d e ! ***"}));
        u.Schliessen();
    }
    // What the first start did stays as it was; the rest is converted once.
    EXPECT_EQ(waehrungen(), waehrungenNachher);
    EXPECT_EQ(nummern("BELEG", "BE_NUMMER", "BE_WAEHRKZ"), belegeNachher);
    EXPECT_EQ(nummern("LIEFER", "LI_NUMMER", "LI_WAEHRUNG"), (QStringList{"21=1", "22=1", "23=3"}));
    EXPECT_EQ(nummern("KASSENTAGE", "KT_LFD", "KT_WAEHRUNG"), (QStringList{"51=2", "52=1", "53=3"}));
    EXPECT_EQ(nummern("ZAHLUNGEN", "ZA_BELEG", "ZA_WAEHRUNG"), (QStringList{"41=2", "42=1", "43=3"}));
    EXPECT_EQ(betrag(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), Currency::fromDouble(10));
    EXPECT_EQ(betrag(QStringLiteral("SELECT BP_LPREIS FROM BELEGPOS WHERE BP_POSNR = 1")), Currency::fromDouble(10));
    EXPECT_EQ(betrag(QStringLiteral("SELECT PF_PREIS FROM PFANDART")), Currency::fromDouble(4));

    // Finished: a further change starts from the euro as the home currency.
    HWUmstellung weiter(*stamm, *basis);
    ASSERT_TRUE(weiter.Aktivieren());
    EXPECT_FALSE(weiter.Fortsetzung);
    EXPECT_EQ(weiter.AlteWaehrung->Bezeichnung, QStringLiteral("Euro"));
}

TEST_P(HWUmstellungTest, WindowTakesTheOldCurrencyThenTheChosenOneAndRunsOnce)
{
    auto form = std::make_unique<TFrm_HWUM>(*stamm, *basis);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Hauswährung umstellen"));
    EXPECT_EQ(form->Memo1->toPlainText().split(u'\n'), hwumHinweise());
    EXPECT_EQ(form->LB_Status->text(), QStringLiteral("***"));
    kh::test::showActive(form.get());
    form->FormActivate();
    EXPECT_EQ(prompts->texts(), QStringList{kBackupNotice});
    EXPECT_EQ(form->ED_AltNummer->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ED_AltBezeichnung->text(), QStringLiteral("DM"));
    EXPECT_EQ(form->ED_AltKurs->text(), QStringLiteral("1.95583"));

    // A double click on the euro's row chooses it.
    QAbstractItemView* grid = form->DBG_Waehrung;
    const QModelIndex euro = grid->model()->index(1, 1);
    const QPoint punkt = grid->visualRect(euro).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, punkt);
    EXPECT_TRUE(form->ED_NeuBezeichnung->text().isEmpty());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, punkt);
    EXPECT_EQ(form->ED_NeuBezeichnung->text(), QStringLiteral("Euro"));
    EXPECT_EQ(form->ED_NeuKuerzel->text(), kEuro);
    EXPECT_TRUE(form->CB_NeuEuro->isChecked());

    form->CB_Lieferanten->setChecked(true);
    prompts->answers = {PromptYes};
    QTest::mouseClick(form->SB_Start, Qt::LeftButton);
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
    EXPECT_EQ(prompts->texts().last(), kDoneNotice);
    EXPECT_FALSE(form->SB_Start->isEnabled());
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("*** S T A R T ***\nOld Hauswährung :  DM\n")));
    EXPECT_EQ(form->LB_Status->text(), QStringLiteral("***  E n d e ! ***"));
    EXPECT_EQ(nummern("LIEFER", "LI_NUMMER", "LI_WAEHRUNG"), (QStringList{"21=1", "22=1", "23=3"}));

    form->close();
    EXPECT_TRUE(stamm->TB_Waehrung.Active());
    EXPECT_EQ(stamm->HauswaehrungSymbol.trimmed(), kEuro);
}

TEST_P(HWUmstellungTest, CurrencyWindowOpensTheChangeModally)
{
    TFrm_Waehrung waehrungen(*stamm, basis.get());
    kh::test::showActive(&waehrungen);
    QString geoeffnet;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            geoeffnet = modal->objectName();
            modal->close();
        }
    });
    QTest::mouseClick(waehrungen.SB_Umstellung, Qt::LeftButton);
    EXPECT_EQ(geoeffnet, QStringLiteral("Frm_HWUM"));
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

} // namespace

KH_INSTANTIATE_DB_TEST(HWUmstellungTest);
