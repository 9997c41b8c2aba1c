#pragma once
// Windows of the main program on the fixture tenant: the data modules started
// as the program starts them, the superuser's login through the menu window,
// and the windows a test registered with the menu unregistered afterwards
// (their openers hold the modules of the test).

#include "program/tests/ProgramTenantFixture.h"
#include "core/ui/TFRM_MENUE.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace kh::test {

class ProgramWindowsTest : public ProgramTenantTest
{
protected:
    explicit ProgramWindowsTest(QStringList windows) : m_windows(std::move(windows)) {}
    ~ProgramWindowsTest() override;
    void TearDown() override;

    // The master-data modules, with the query modules where asked, in the
    // program's start-up order; the central module is the fixture's.
    QList<QObject*> startModules(bool withQueryModules = false);
    // The program as main.cpp assembles it, on the fixture's central module:
    // every other module of the program, the program's services and every
    // window of the menu registered by the program's wiring. The test keeps
    // its own prompts and error log.
    void startProgram();
    // Activates the menu window with the superuser answering the login.
    void logIn(kh::TFRM_MENUE& menu);
    // The menu window in `menu`, the superuser logged in through it.
    void openMenuLoggedIn();
    // startProgram(), then openMenuLoggedIn().
    void startLoggedIn();
    // Opens the window of the menu action, activates it, runs steps on it
    // and closes it; fails when the action opens no window of that class.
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

    std::unique_ptr<QObject> modules;
    std::unique_ptr<kh::TFRM_MENUE> menu;

private:
    QStringList m_windows;
    bool m_program = false;
};

} // namespace kh::test
