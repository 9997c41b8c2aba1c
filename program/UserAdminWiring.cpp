/*
 * Registers the opener of the user management window, which builds a user table on the given
 * database, installs its rules and then runs the window modally.
 */
#include "program/UserAdminWiring.h"
#include "program/WindowHooks.h"

#include "core/app/TDM_DB.h"
#include "core/app/Users.h"
#include "core/db/Table.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Benutzer.h"
#include "core/ui/UiServices.h"

#include <QMainWindow>
#include <QMenuBar>

#include <memory>

namespace kh {

void registerUserAdminWindow(TDM_DB& dm)
{
    // dm is captured by reference and must outlive the registration.
    TFRM_MENUE::registerWindow(QStringLiteral("TFrm_Benutzer"), [&dm](QWidget* owner, const MenuEntryDef& entry) {
        // The user table of the window, declared first so that it outlives the window.
        kh::db::Table users(dm.DB(), QStringLiteral("USERTABLE"));
        users.setName(QStringLiteral("TB_User"));
        users.setIndexFieldNames(QStringLiteral("US_BEDNR;US_BEDNAME"));
        installUserTableRules(users);
        // Null when the owner is not a QMainWindow; the window then gets no menu bar.
        const auto* mainWindow = qobject_cast<QMainWindow*>(owner);
        std::unique_ptr<TFrm_Benutzer> window;
        // Only the construction runs under the tag. A false result ends the opener before the
        // pointer is used.
        if (!runTagged(QStringLiteral("USER-(1) "), [&] {
                window = std::make_unique<TFrm_Benutzer>(users, mainWindow ? mainWindow->menuBar() : nullptr,
                                                         dm.UserVerzeichnis, owner);
            }))
            return;
        reportHooks(entry.windowClass, noHooks(entry.windowClass));
        window->setWindowTitle(entry.windowCaption);
        window->exec();
    });
}

} // namespace kh
