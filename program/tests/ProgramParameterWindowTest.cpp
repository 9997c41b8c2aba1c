// The parameter window in the main program, on both engines: the master-data
// modules take their places in the start-up order over the central data
// module, the menu entry "Parameter" opens the real window after the login,
// and an option saved there is stored in the tenant, written to the action
// log and read back into the program's copies and the reports' company data.
#include "core/app/Users.h"
#include "core/db/Connection.h"
#include "program/MasterDataWiring.h"
#include "core/report/TDMGLOBAL.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "masterdata/ParameterOptions.h"
#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Para.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kh;

namespace {

class ProgramParameterWindow : public test::ProgramWindowsTest
{
protected:
    ProgramParameterWindow() : ProgramWindowsTest({QStringLiteral("TFrm_Para")}) {}
    QString stored(const char* column)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM PARAMETER").arg(QString::fromLatin1(column))).toString();
    }
};

} // namespace

TEST_P(ProgramParameterWindow, ModulesTakeTheirPlacesOverTheCentralModule)
{
    const QList<QObject*> created = startModules();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(created.size(), dataModuleClassNames().size());
    EXPECT_EQ(created.at(1)->objectName(), QStringLiteral("DMSTAMM"));
    EXPECT_EQ(created.at(15)->objectName(), QStringLiteral("DMBASIS"));
    ASSERT_NE(DMSTAMM, nullptr);
    ASSERT_NE(DMBASIS, nullptr);
    EXPECT_EQ(&DMSTAMM->umgebung().connection(), &dm->DB());
    EXPECT_EQ(&DMSTAMM->umgebung().parameter(), &dm->Parameter);
    EXPECT_EQ(&DMBASIS->connection(), &dm->DB());
    // The key of the mail password stays with the installation, not with the binary.
    EXPECT_EQ(DMBASIS->SchluesselDatei, program + QStringLiteral("KISTENHOF.KEY"));
    // The stock rules sit in the master-data module's hooks.
    EXPECT_TRUE(DMSTAMM->SetAABestand);
    EXPECT_TRUE(DMSTAMM->SetBestand);
    EXPECT_TRUE(DMSTAMM->recordDefaultsContext().lagerFaktor);

    modules.reset();
    EXPECT_EQ(DMSTAMM, nullptr);
    EXPECT_EQ(DMBASIS, nullptr);
}

TEST_P(ProgramParameterWindow, MenuOpensTheWindowAndASavedOptionIsStoredLoggedAndReadBack)
{
    startModules();
    ASSERT_TRUE(DMSTAMM && DMBASIS);
    registerParameterWindow(*DMSTAMM, *DMBASIS, *dm, *session);
    TDMGLOBAL reports;
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    const int option = 14;
    const bool before = session->AllgemeineOption(option);

    QString opened;
    QString caption;
    test::whenModalWindowShows([&](QWidget& window) {
        opened = QString::fromLatin1(window.metaObject()->className());
        caption = window.windowTitle();
        auto* para = qobject_cast<TFrm_Para*>(&window);
        if (para) {
            para->FormActivate(); // reads the rows unless the activation already did
            para->optionBox(OptionFamily::ST, option)->click();
            para->ED_Firmenname->setPlainText(QStringLiteral("Obsthof Süd GmbH"));
            para->SB_Speichern->click();
        }
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("Parameter")));
    menu.ActionList1.value(QStringLiteral("Parameter"))->trigger();

    ASSERT_EQ(opened, QStringLiteral("kh::TFrm_Para"));
    EXPECT_EQ(caption, QStringLiteral("Parameter"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    EXPECT_EQ(stored("PA_ST").at(option - 1), before ? QLatin1Char('0') : QLatin1Char('1'));
    EXPECT_EQ(stored("PA_FIRMENNAME1").trimmed(), QStringLiteral("Obsthof Süd GmbH"));
    kh::db::Rows log = db().select(QStringLiteral("SELECT PR_DATUM, PR_USER, PR_AKTION, PR_BELEG, PR_TEXT FROM PROTOKOLL"));
    ASSERT_TRUE(log.next());
    EXPECT_FALSE(log.value(QStringLiteral("PR_DATUM")).isNull());
    EXPECT_EQ(log.value(QStringLiteral("PR_USER")).toString().trimmed(), SuperuserName);
    EXPECT_EQ(log.value(QStringLiteral("PR_AKTION")).toString().trimmed(), QStringLiteral("PARAM"));
    EXPECT_EQ(log.value(QStringLiteral("PR_BELEG")).toInt(), 0);
    EXPECT_EQ(log.value(QStringLiteral("PR_TEXT")).toString().trimmed(), QStringLiteral("Parameter geändert"));
    EXPECT_FALSE(log.next());

    // Closing the window read everything again: the program's copy of the
    // options and the company row the reports print from.
    EXPECT_EQ(session->AllgemeineOption(option), !before);
    const QList<QVariantMap> firma = reports.BDEPFirma.records();
    ASSERT_EQ(firma.size(), 1);
    EXPECT_EQ(firma.first().value(QStringLiteral("PA_FIRMENNAME1")).toString().trimmed(),
              QStringLiteral("Obsthof Süd GmbH"));
}

KH_INSTANTIATE_DB_TEST(ProgramParameterWindow);
