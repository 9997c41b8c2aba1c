/*
 * Set-up works from the bottom up: procedures and tables come first, then the environment, then
 * the modules that work on both. Tests then add rows with artikel, switch options with optionen,
 * and read results back as money through preis or as whole numbers through anzahl. Messages sent
 * to the global error handler land in errors for the length of a test, and the earlier handler
 * comes back in TearDown.
 */
#pragma once
// A tenant with main articles for the main-article and article-price tests:
// the article tables of the structure file, a parameter row, the document
// lines, the master-data module over the test environment and scripted prompts.

#include "masterdata/PriceProcedures.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/ui/UiServices.h"

#include <QStringList>

#include <memory>

namespace kh::test {

class ArticleDb : public DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skipped or failed base set-up ends here, before db() is used for the first time.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::registerArticlePriceProcedures(kh::db::ProcedureRegistry::global());
        createTables(db(), {QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"), QStringLiteral("ARUMSATZ"),
                            QStringLiteral("PREISE"), QStringLiteral("PARAMETER"), QStringLiteral("KHBASIS"),
                            QStringLiteral("WARENGRUPPEN"), QStringLiteral("PFANDART"), QStringLiteral("STEUER"),
                            QStringLiteral("GRUENERPUNKT"), QStringLiteral("GPMODELL")});
        createDocumentTables(db());
        env = std::make_unique<TestUmgebung>(db());
        stamm = std::make_unique<kh::TDMSTAMM>(*env);
        basis = std::make_unique<kh::TDMBASIS>(db());
        // The parameter row as a new tenant has it.
        stamm->Tb_Parameter.Open();
        stamm->Tb_Parameter.Close();
        prompts = std::make_unique<ScriptedPrompts>();
        // The handler is global and the new one captures this fixture, so the old one is kept and
        // must be put back before the fixture dies.
        previousError = kh::uiServices().reportError;
        kh::uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    }
    void TearDown() override
    {
        kh::uiServices().reportError = previousError;
        // stamm was built on *env, so it goes here while env stays alive until the fixture's
        // members are destroyed.
        prompts.reset();
        basis.reset();
        stamm.reset();
        DbEngineTest::TearDown();
    }

    // General options: the characters given, "0" elsewhere.
    void optionen(std::initializer_list<std::pair<int, char>> on)
    {
        // Options count from 1 and the string from 0: {{4, '1'}} sets s[3]. Numbers must lie
        // between 1 and 100.
        QString s(100, u'0');
        for (const auto& [n, ch] : on)
            s[n - 1] = QChar::fromLatin1(ch);
        // The options live in the table and in the environment's values. Both get the same string,
        // so that code reading either one sees the same setting.
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_ST = ?"), {s});
        env->werte.stOptionen = s;
    }
    // The ten sales prices all start at 9, so a test can tell a level that was written from one
    // left alone. ek must parse as an amount, because the result is dereferenced unchecked.
    void artikel(const QString& nr, const char* ek, int wgr = 1, bool gesperrt = false,
                 const QString& herkunft = QString())
    {
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_WGR, "
                                 "HA_SPERRE, HA_HERKUNFT, HA_PREIS1, HA_PREIS2, HA_PREIS3, HA_PREIS4, HA_PREIS5, "
                                 "HA_PREIS6, HA_PREIS7, HA_PREIS8, HA_PREIS9, HA_PREIS10, HA_LAGER, HA_ART) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, ?, 'S')"),
                  {nr, QStringLiteral("Artikel ") + nr, QVariant::fromValue(*kh::Currency::parse(QLatin1String(ek))),
                   wgr, gesperrt, herkunft, true});
    }
    kh::Currency preis(const QString& nr, const QString& spalte)
    {
        // A column name cannot be bound as a parameter, so spalte goes into the SQL text itself,
        // while the article number is bound.
        return kh::Currency::fromVariant(db().selectValue(
            QStringLiteral("SELECT %1 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = ?").arg(spalte), {nr}));
    }
    qint64 anzahl(const QString& sql, const QVariantList& params = {})
    {
        return db().selectValue(sql, params).toLongLong();
    }
    static kh::Currency geld(const char* text) { return *kh::Currency::parse(QLatin1String(text)); }

    std::unique_ptr<TestUmgebung> env;
    std::unique_ptr<kh::TDMSTAMM> stamm;
    std::unique_ptr<kh::TDMBASIS> basis;
    std::unique_ptr<ScriptedPrompts> prompts;
    QStringList errors;
    std::function<void(const QString&, const QString&)> previousError;
};

} // namespace kh::test
