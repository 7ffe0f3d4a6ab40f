#include <gtest/gtest.h>

#include <QByteArray>

// The build hands every entry of a suite's environment to its test program.
TEST(TestEnvironment, EveryEntryReachesTheProgram)
{
    EXPECT_EQ(qgetenv("BRIMTILE_TEST_FIRST"), QByteArray("one"));
    EXPECT_EQ(qgetenv("BRIMTILE_TEST_SECOND"), QByteArray("two=2"));
    EXPECT_EQ(qgetenv("AVAHI_COMPAT_NOWARN"), QByteArray("1"));
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
}
