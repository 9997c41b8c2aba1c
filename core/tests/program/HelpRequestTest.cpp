#include "core/program/ProgramWiring.h"

#include <gtest/gtest.h>

#include <QString>

TEST(HelpRequest, NoticeNamesCommandAndData)
{
    EXPECT_EQ(kh::helpRequestNotice(1, 10014), QStringLiteral("Command :1\r\nData    :10014"));
}
