// Shared main() of every test executable: a QApplication on the offscreen
// platform, so data modules, processes and windows behave as in the program.
// After each test the window hooks it left waiting are removed.
#include "core/testsupport/ModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class AfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        kh::test::cancelModalHooks();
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
