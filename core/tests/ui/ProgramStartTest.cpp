#include "core/app/PrinterNames.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/TFrm_Laden.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPrinterInfo>

#include <stdexcept>

using namespace kh;

TEST(ProgramStart, DataModulesAreCreatedInOrderAndAFailedOneIsReported)
{
    kh::test::RecordingServices services;
    QObject owner;
    QStringList created;
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    factories.insert(QStringLiteral("TDM_DB"), [&](QObject* o) {
        created << QStringLiteral("TDM_DB");
        return new QObject(o);
    });
    factories.insert(QStringLiteral("TDMGLOBAL"), [](QObject*) -> QObject* {
        throw std::runtime_error("DMG-(1) Drucker fehlt");
    });
    const QList<QObject*> modules = createDataModules(&owner, dataModuleSlots(factories));

    ASSERT_EQ(dataModuleClassNames().size(), 31);
    EXPECT_EQ(dataModuleClassNames().first(), QStringLiteral("TDM_DB"));
    EXPECT_EQ(dataModuleClassNames().at(21), QStringLiteral("TDMREORG"));
    EXPECT_EQ(dataModuleClassNames().last(), QStringLiteral("TDMCHECK"));
    EXPECT_EQ(created, QStringList{QStringLiteral("TDM_DB")});
    // Every module but the failed one exists, named without the leading T, in order.
    ASSERT_EQ(modules.size(), 30);
    EXPECT_EQ(modules[0]->objectName(), QStringLiteral("DM_DB"));
    EXPECT_EQ(modules[1]->objectName(), QStringLiteral("DMSTAMM"));
    EXPECT_EQ(modules[2]->objectName(), QStringLiteral("DMBelegEK"));
    EXPECT_EQ(modules.last()->objectName(), QStringLiteral("DMCHECK"));
    for (QObject* m : modules)
        EXPECT_EQ(m->parent(), &owner);
    EXPECT_EQ(services.errors, QStringList{QStringLiteral("DMG-(1) Drucker fehlt")});
}

TEST(ProgramStart, PreparedApplicationListsTheSystemPrinters)
{
    setPrinterNameSource([] { return QStringList{QStringLiteral("stale")}; });
    prepareApplication(*qApp, QStringLiteral("KISTENHOF2000"));
    EXPECT_EQ(installedPrinterNames(), QPrinterInfo::availablePrinterNames());
    setPrinterNameSource({});
}

TEST(ProgramStart, SplashShowsProductSubtitleAndVersion)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    TFrm_Laden splash;
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Laden..."));
    EXPECT_EQ(splash.size(), QSize(293, 186));
    EXPECT_EQ(splash.LB_Produkt->text(), QStringLiteral("KISTENHOF2000"));
    EXPECT_EQ(splash.LB_Untertitel->text(),
              QStringLiteral("Warenwirtschaft für den \r\nObst-und Gemüsegrosshandel"));
    EXPECT_EQ(splash.LB_Version->text(), QStringLiteral("Version : 1.2.3"));
    EXPECT_TRUE(splash.LB_Firma->text().contains(QStringLiteral("\n\r")));
}
