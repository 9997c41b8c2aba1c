// Shared main() of every test executable: a QApplication on the offscreen
// platform, so data modules, processes and windows behave as in the program.
// After each test the window hooks it left waiting are removed, and a test
// whose program asked the application to end (from inside a dialog's loop)
// leaves no trace: every later event loop would return at once.
#include "core/testsupport/ModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Whether an application exit is pending: a new event loop then ends before it runs.
bool exitPending()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(0); });
    return loop.exec() != 0;
}

class AfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        kh::test::cancelModalHooks();
        // The application's own loop clears a pending exit when it starts and ends.
        if (exitPending()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new AfterEachTest);
    return RUN_ALL_TESTS();
}
