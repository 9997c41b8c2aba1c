// The sales line grids on the offscreen platform, worked by keys only: a new
// article line typed column by column is posted with its deposit line, the
// grid stands on a new line, and Esc ends the entry.
#include "documents/PriceFinding.h"
#include "documents/DocumentProcedures.h"
#include "documents/tests/SalesModuleFixture.h"
#include "documents/ui/VKBelegposGrid.h"

#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kh;

namespace {

class SalesLineGrid : public kh::test::SalesModuleDbTest
{
protected:
    void SetUp() override
    {
        SalesModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("PREISE")});
        kh::registerDocumentProcedures(kh::db::ProcedureRegistry::global());
        db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PFANDNR = 3, HA_PREIS1 = 2.5, HA_SS_VK = 1, HA_STCK_KG = 1, "
                                 "HA_BEZEICHNUNG = 'Äpfel'"));
        db().exec(QStringLiteral("UPDATE KUNDEN SET KD_PREISLISTE = 1"));
        kh::uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    }
    void TearDown() override
    {
        kh::uiServices().reportError = nullptr;
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        SalesModuleDbTest::TearDown();
    }
    // A key to whatever has the focus (the cell editor while one is open).
    void taste(VKBelegposGrid& g, int key, const QString& text = {})
    {
        // The open cell editor, else the grid.
        auto ziel = [&g]() -> QWidget* {
            for (QLineEdit* e : g.viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    return e;
            return &g;
        };
        if (text.isEmpty())
            QTest::keyClick(ziel(), Qt::Key(key));
        for (QChar c : text)
            QTest::keyClicks(ziel(), QString(c));
    }
    QString feld(VKBelegposGrid& g)
    {
        return g.model()->headerData(g.currentIndex().column(), Qt::Horizontal, Qt::UserRole).toString();
    }
    QStringList errors;
};

TEST_P(SalesLineGrid, KeysOnlyTypeALineWithItsDepositLineAndEscEndsTheEntry)
{
    struct Fall
    {
        VKGrid grid;
        // Enters after the kind column up to the total, with what is typed where.
        std::vector<std::pair<const char*, const char*>> schritte;  // expected field, text typed there
    };
    const Fall faelle[] = {
        {VKGrid::Klassisch,
         {{"BP_KART_ANZAHL", "10"}, {"BP_EINZELPREIS", ""}, {"BP_RABATT", ""}, {"BP_GESAMT", ""}}},
        {VKGrid::Erweitert,
         {{"BP_HAUPTARTIKEL", "A1"}, {"BP_PREISART", ""}, {"BP_KART_ANZAHL", "10"}, {"BP_EINZELPREIS", ""},
          {"BP_RABATT", ""}, {"BP_GESAMT", ""}}},
    };
    auto m = makeModule(QStringLiteral("L"));
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.grid == VKGrid::Klassisch ? "classic" : "extended");
        newDocument(*m);
        const int before = lineCount();
        VKEingabeDienste d;
        d.sucheHauptArtikel = [] { return std::optional<VKArtikelWahl>(VKArtikelWahl{QStringLiteral("A1"), 0}); };
        DocumentRulesContext ctx = context();
        ctx.vkOptionen = vkOptionen;
        ctx.ekOptionen = ekOptionen;
        ctx.stOptionen = QString(80, u'0');
        ctx.richtung = u'V';
        ctx.belegArt = u'L';
        VKBelegposGrid g(fall.grid, *m, [ctx] { return ctx; }, d);
        QSignalSpy ende(&g, &VKBelegposGrid::erfassungBeenden);
        QStringList status;
        QObject::connect(&g, &VKBelegposGrid::statusText, [&](const QString& t) { status << t; });
        g.resize(1200, 300);
        g.show();
        g.activateWindow();
        g.setFocus();
        g.betreten();
        ASSERT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Insert);
        EXPECT_EQ(feld(g), "BP_POSART");
        // The skipped columns' titles are coloured (pieces and quantity without options 21 and 11).
        auto titelFarbe = [&](const char* f) {
            return g.model()->headerData(vkSpalteVonFeld(fall.grid, QLatin1String(f)), Qt::Horizontal, Qt::ForegroundRole);
        };
        EXPECT_TRUE(titelFarbe("BP_ST_KG").isValid());
        EXPECT_FALSE(titelFarbe("BP_KART_ANZAHL").isValid());
        taste(g, 0, QStringLiteral("A"));
        taste(g, Qt::Key_Return);
        for (const auto& [erwartet, text] : fall.schritte) {
            ASSERT_EQ(feld(g), QLatin1String(erwartet));
            if (*text)
                taste(g, 0, QString::fromLatin1(text));
            taste(g, Qt::Key_Return);
        }
        // Posted with the deposit line; the grid stands on a new line.
        EXPECT_EQ(lineCount(), before + 2);
        EXPECT_EQ(m->Tb_BelegPosVK.State(), kh::db::DataSetState::Insert);
        EXPECT_EQ(feld(g), "BP_POSART");
        EXPECT_FALSE(status.isEmpty());
        // Esc: the extended grid first drops the line being typed, then ends the entry.
        if (fall.grid == VKGrid::Erweitert) {
            taste(g, Qt::Key_Escape);
            EXPECT_EQ(ende.count(), 0);
            EXPECT_FALSE(m->Tb_BelegPosVK.isEditing());
        }
        taste(g, Qt::Key_Escape);
        EXPECT_EQ(ende.count(), 1);
        g.verlassen();
        EXPECT_FALSE(m->Tb_BelegPosVK.isEditing());
        EXPECT_EQ(lineCount(), before + 2);
    }
    EXPECT_EQ(stock(), -20);
    EXPECT_EQ(depositStock(), 20);
}

} // namespace

KH_INSTANTIATE_DB_TEST(SalesLineGrid);
