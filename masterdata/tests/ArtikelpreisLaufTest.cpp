// "Preise neu berechnen" over more articles than one block of the run holds,
// on both engines: every article gets the prices the calculation gives from
// its purchase price as stored when its block starts; an article another user
// edits, or one the database refuses, ends the run there with the articles
// before it changed; no record lock outlives the run.
#include "masterdata/ArtikelpreisLauf.h"
#include "masterdata/PriceCalculation.h"
#include "masterdata/tests/ArticleFixture.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::ArticleDb;

namespace {

constexpr int Artikel = 250;   // two full blocks and part of a third

QString nummer(int i) { return QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')); }
Currency ek(int i) { return Currency::fromRaw(10000 + qint64(i) * 3719 % 500000); }

class ArtikelpreisLauf : public ArticleDb
{
protected:
    void SetUp() override
    {
        ArticleDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        laufKalkulation().reset();
        kh::db::Transaction t(db());
        for (int i = 0; i < Artikel; ++i)
            db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_WGR, "
                                     "HA_SPERRE, HA_PREIS1, HA_PREIS2, HA_PREIS3, HA_PREIS4, HA_PREIS5, HA_PREIS6, "
                                     "HA_PREIS7, HA_PREIS8, HA_PREIS9, HA_PREIS10, HA_LAGER, HA_ART) "
                                     "VALUES (?, ?, ?, 1, ?, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, ?, 'S')"),
                      {nummer(i), QStringLiteral("Artikel %1").arg(i), QVariant::fromValue(ek(i)), false, true});
        t.commit();
        for (int n = 0; n < PreislistenAnzahl; ++n)
            kalk.prozent[size_t(n)] = Currency::fromInt(3 * n + 7);
        kalk.aufrunden = true;
        // list 4 left out: it keeps its stored 9
        kalk.listen[3] = false;
    }
    void TearDown() override
    {
        sitzung.reset();
        laufKalkulation().reset();
        ArticleDb::TearDown();
    }
    // The session over all articles, every row read before anything else happens.
    void oeffnen()
    {
        sitzung = std::make_unique<ArtikelpreisSitzung>(*stamm);
        sitzung->kalkulation = kalk;
        sitzung->oeffnen();
        ASSERT_EQ(stamm->TB_Hauptartikel.RecordCount(), Artikel);
        stamm->TB_Hauptartikel.First();
    }
    void laufen()
    {
        prompts->answers = {PromptYes};
        sitzung->preiseNeuBerechnen();
    }
    // Articles before `bis` carry the calculated prices (from purchase price
    // einkauf(i)), the others still their stored 9.
    void pruefen(int bis, const std::function<Currency(int)>& einkauf = ek)
    {
        kh::db::Rows rows = db().select(QStringLiteral(
            "SELECT HA_ARTIKELNUMMER, HA_PREIS1, HA_PREIS2, HA_PREIS3, HA_PREIS4, HA_PREIS5, HA_PREIS6, HA_PREIS7, "
            "HA_PREIS8, HA_PREIS9, HA_PREIS10 FROM HAUPTARTIKEL ORDER BY HA_ARTIKELNUMMER"));
        int i = 0;
        for (; rows.next(); ++i) {
            ASSERT_EQ(rows.value(0).toString().trimmed(), nummer(i));
            std::array<Currency, PreislistenAnzahl> erwartet;
            erwartet.fill(geld("9"));
            if (i < bis)
                vkPreiseRechnen(einkauf(i), kalk, erwartet);
            for (int n = 0; n < PreislistenAnzahl; ++n)
                ASSERT_EQ(Currency::fromVariant(rows.value(n + 1)), erwartet[size_t(n)])
                    << nummer(i).toStdString() << " list " << n + 1;
        }
        EXPECT_EQ(i, Artikel);
    }
    // After the run another user can edit every article.
    void keineSperreUebrig()
    {
        EXPECT_FALSE(db().inTransaction());
        EXPECT_FALSE(stamm->TB_Hauptartikel.isEditing());
        auto conn2 = openSecondConnection();
        kh::db::Table t(*conn2, QStringLiteral("HAUPTARTIKEL"));
        t.Open();
        int frei = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            try {
                t.Edit();
                t.Cancel();
                ++frei;
            } catch (const kh::db::DbError& e) {
                ADD_FAILURE() << t.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().toStdString() << ": "
                              << e.what();
            }
        }
        EXPECT_EQ(frei, Artikel);
    }
    Preiskalkulation kalk;
    std::unique_ptr<ArtikelpreisSitzung> sitzung;
};

TEST_P(ArtikelpreisLauf, EveryArticleFromThePurchasePriceStoredWhenItsBlockStarts)
{
    oeffnen();
    // Another user changes purchase prices after the rows were read: in the
    // first block, at the start of the second and in the last one.
    const QList<int> geaendert{5, 100, 249};
    auto conn2 = openSecondConnection();
    for (int i : geaendert)
        conn2->exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = ? WHERE HA_ARTIKELNUMMER = ?"),
                    {QVariant::fromValue(ek(i) + geld("1.11")), nummer(i)});
    conn2.reset();
    laufen();
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Neuberechnung beendet !")));
    pruefen(Artikel, [&](int i) { return geaendert.contains(i) ? ek(i) + geld("1.11") : ek(i); });
    keineSperreUebrig();
}

TEST_P(ArtikelpreisLauf, AnArticleAnotherUserEditsEndsTheRunThereAsWithoutBlocks)
{
    // B edits an article in the middle of the second block.
    auto conn2 = openSecondConnection();
    kh::test::TestUmgebung env2(*conn2);
    TDMSTAMM stammB(env2);
    stammB.TB_Hauptartikel.Open();
    ASSERT_TRUE(stammB.TB_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), nummer(150)));
    stammB.TB_Hauptartikel.Edit();

    oeffnen();
    try {
        laufen();
        ADD_FAILURE() << "the run went through";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Fehler 5035: TB_Hauptartikel: Der Datensatz wird gerade von einem anderen Benutzer bearbeitet");
    }
    stammB.TB_Hauptartikel.Cancel();
    pruefen(150);
    keineSperreUebrig();
}

TEST_P(ArtikelpreisLauf, AnArticleTheDatabaseRefusesKeepsTheArticlesBeforeItInItsBlock)
{
    if (engine() == kh::db::Engine::PostgreSQL) {
        db().execScript(QStringLiteral(
            "CREATE FUNCTION HA_NEIN() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.HA_ARTIKELNUMMER = 'A0130' THEN RAISE EXCEPTION 'abgelehnt'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER HA_NEIN BEFORE UPDATE ON HAUPTARTIKEL FOR EACH ROW EXECUTE FUNCTION HA_NEIN()"));
    } else {
        db().execScript(QStringLiteral("CREATE TRIGGER HA_NEIN BEFORE UPDATE ON HAUPTARTIKEL "
                                       "WHEN NEW.HA_ARTIKELNUMMER = 'A0130' BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END"));
    }
    oeffnen();
    // the module reports the failed post and ends the run silently
    EXPECT_THROW(laufen(), kh::db::Abort);
    const QString gemeldet = prompts->texts().join(u'\n') + errors.join(u'\n');
    EXPECT_TRUE(gemeldet.contains(QStringLiteral("abgelehnt"))) << gemeldet.toStdString();
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("Neuberechnung beendet !")));
    pruefen(130);
    keineSperreUebrig();
}

TEST_P(ArtikelpreisLauf, ABlockWhoseCommitFailsIsUndoneAndTheViewShowsWhatIsStored)
{
    // A check the database makes only at the commit: SQLite has no such triggers.
    if (engine() != kh::db::Engine::PostgreSQL)
        GTEST_SKIP() << "no checks deferred to the commit on SQLite";
    db().execScript(QStringLiteral(
        "CREATE FUNCTION HA_SPAET() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.HA_ARTIKELNUMMER = 'A0130' THEN RAISE EXCEPTION 'abgelehnt'; END IF; RETURN NULL; END $$; "
        "CREATE CONSTRAINT TRIGGER HA_SPAET AFTER UPDATE ON HAUPTARTIKEL DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION HA_SPAET()"));
    oeffnen();
    EXPECT_THROW(laufen(), kh::db::DbError);
    // the first block stays, the second is undone with its commit
    pruefen(100);
    kh::db::DataSet& ha = stamm->TB_Hauptartikel;
    ASSERT_TRUE(ha.Locate(QStringLiteral("HA_ARTIKELNUMMER"), nummer(150)));
    EXPECT_EQ(ha.FieldByName(QStringLiteral("HA_PREIS1")).asCurrency(), geld("9"));
    keineSperreUebrig();
}

} // namespace

KH_INSTANTIATE_DB_TEST(ArtikelpreisLauf);
