// The demo tenant's sample, on both engines: filled through the master-data,
// code-list and lot modules into a tenant made from the structure file, it
// holds what a newcomer needs to type a delivery note, with the numbers and
// follow-up records the program gives such rows; and a first start on
// SQLite makes the tenant with its sample.
#include "core/app/TenantRegister.h"
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "program/DemoTenant.h"
#include "program/tests/ProgramTenantFixture.h"

#include "core/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// The rows of a statement, texts trimmed and numbers as doubles, alike on both engines.
QList<QVariantList> rows(kh::db::Connection& conn, const QString& sql)
{
    QList<QVariantList> out;
    kh::db::Rows r = conn.select(sql);
    while (r.next()) {
        QVariantList row;
        for (int i = 0; i < r.columnCount(); ++i) {
            const QVariant v = r.value(i);
            row << (v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : QVariant(v.toDouble()));
        }
        out << row;
    }
    return out;
}

class DemoSample : public test::ProgramTenantTest {};

} // namespace

TEST_P(DemoSample, HoldsWhatADeliveryNoteNeedsAsTheProgramStoresIt)
{
    const QList<TenantRecord> register_ = TenantRegisterFile(program).readAll();
    ASSERT_EQ(register_.size(), 1);
    dm->MandantUebernehmen(register_.first());
    ASSERT_TRUE(dm->OpenDatenbank()) << prompts.texts.join(u'\n').toStdString();
    dm->NummernKreiseLesen();
    QStringList protocol;
    ASSERT_NO_THROW(fillDemoSample(*dm, &protocol)) << protocol.join(u'\n').toStdString();
    kh::db::Connection& c = dm->DB();

    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT PA_FIRMENNAME1 FROM PARAMETER")).toString(),
              QStringLiteral("Kistenhof Großmarkt GmbH"));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT KH_A1, KH_A2 FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '1' AND KH_IND2 = 'INFO'")),
              (QList<QVariantList>{{QStringLiteral("Kistenhof Großmarkt GmbH"), QStringLiteral("Großmarktstraße 12")}}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT SS_NR, SS_SATZ FROM STEUER ORDER BY SS_NR")),
              (QList<QVariantList>{{1.0, 7.0}, {2.0, 19.0}}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT WA_NR, WA_FAKTOR FROM WAEHRUNG")), (QList<QVariantList>{{1.0, 1.0}}));
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'ZB'")).toInt(), 3);
    // The print forms are there before the first print.
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'FO'")).toInt(), 27);
    EXPECT_EQ(rows(c, QStringLiteral("SELECT PF_NUMMER, PF_BEZEICHNUNG FROM PFANDART ORDER BY PF_NUMMER")),
              (QList<QVariantList>{{0.0, QStringLiteral("ohne Pfand")},
                                   {double(demo::Kiste), QStringLiteral("Euro-Kiste")},
                                   {double(demo::Palette), QStringLiteral("Europalette")}}));

    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_PREIS1 > 0 AND HA_SS_VK = 1")).toInt(), 10);
    EXPECT_EQ(rows(c, QStringLiteral("SELECT MIN(KD_NUMMER), MAX(KD_NUMMER), COUNT(*) FROM KUNDEN")),
              (QList<QVariantList>{{double(demo::ErsterKunde), double(demo::ErsterKunde + 4), 5.0}}));
    EXPECT_EQ(rows(c, QStringLiteral("SELECT MIN(LI_NUMMER), MAX(LI_NUMMER), COUNT(*) FROM LIEFER")),
              (QList<QVariantList>{{double(demo::ErsterLieferant), double(demo::ErsterLieferant + 2), 3.0}}));
    // The new customer's follow-up record, as the customer window leaves it.
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER WHERE AP_ADRNR = ?"), {demo::ErsterKunde})
                  .toInt(),
              1);

    // One lot per lot article, delivered by the lot supplier, in stock.
    const QList<QVariantList> lots = rows(c, QStringLiteral(
        "SELECT PA_ARTIKEL, PA_LIEFER, PA_BESTAND FROM PARTIE ORDER BY PA_ARTIKEL"));
    ASSERT_EQ(lots.size(), 3);
    for (const QVariantList& lot : lots) {
        EXPECT_EQ(lot.at(1).toDouble(), double(demo::PartieLieferant));
        EXPECT_GT(lot.at(2).toDouble(), 0);
    }
}

KH_INSTANTIATE_DB_TEST(DemoSample);

TEST(DemoTenant, AFirstStartMakesTheTenantWithItsSample)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("PROG/"));
    QDir().mkpath(program);
    for (const char* f : {"KISTENHOF.DBS", "KHProcedure.sql"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/") + QString::fromLatin1(f),
                                program + QString::fromLatin1(f)));
    TDM_DB dm(program);
    dm.LastTenantIni = dir.filePath(QStringLiteral("KHLMD.INI"));
    TDMREORG reorg;
    QStringList protocol;
    ASSERT_EQ(createDemoTenant(dm, reorg, dir.filePath(QStringLiteral("demo")), &protocol), DemoTenantResult::Created)
        << protocol.join(u'\n').toStdString();
    EXPECT_FALSE(dm.Connected());

    kh::db::Connection c;
    kh::db::ConnectionParams params;
    params.database = dir.filePath(QStringLiteral("demo/DATEN/KISTENHOF.ADD"));
    c.open(params);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")).toInt(), 5);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM PARTIE")).toInt(), 3);
}
