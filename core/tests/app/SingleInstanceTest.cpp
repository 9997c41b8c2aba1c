// The single-instance guard: a second start hands its arguments to the first
// and is told to end; another program or another user runs beside it; once
// the first has ended, a new start is first again.
#include "core/app/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

using namespace kh;

namespace {
QString uniqueProgram() { return QStringLiteral("KHTEST") + QUuid::createUuid().toString(QUuid::Id128).left(8); }
} // namespace

TEST(SingleInstance, SecondStartHandsOverItsArgumentsAndEnds)
{
    const QString program = uniqueProgram();
    SingleInstance first(program, QStringLiteral("anna"));
    ASSERT_TRUE(first.claim({QStringLiteral("1"), QStringLiteral("ANNA")}));
    QStringList received;
    QObject::connect(&first, &SingleInstance::argumentsReceived, [&](const QStringList& a) { received = a; });

    {
        SingleInstance second(program, QStringLiteral("anna"));
        EXPECT_FALSE(second.claim({QStringLiteral("2"), QStringLiteral("Müller")}));
        EXPECT_FALSE(second.isFirst());
    }
    const QDeadlineTimer deadline(5000);
    while (received.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, (QStringList{QStringLiteral("2"), QStringLiteral("Müller")}));

    // Another user, another program: each runs on its own.
    SingleInstance otherUser(program, QStringLiteral("bernd"));
    EXPECT_TRUE(otherUser.claim({}));
    SingleInstance otherProgram(uniqueProgram(), QStringLiteral("anna"));
    EXPECT_TRUE(otherProgram.claim({}));
}

TEST(SingleInstance, AfterTheFirstHasEndedANewStartIsFirst)
{
    const QString program = uniqueProgram();
    {
        SingleInstance first(program, QStringLiteral("anna"));
        ASSERT_TRUE(first.claim({}));
    }
    SingleInstance again(program, QStringLiteral("anna"));
    EXPECT_TRUE(again.claim({}));
}
