/*
 * Checks what fromEnvironment() makes of variables set in the test's own process.
 */
#include <gtest/gtest.h>

#include "actions/launchatlogin.h"
#include "shell/appdelegate.h"

using namespace brimtile;

TEST(StartInfo, LoginMarkerCountsOnceAndIsNotPassedOn)
{
    qputenv(LaunchAtLogin::kLoginStartVariable, "1");
    // This read also unsets the marker, so the second one gives false.
    EXPECT_TRUE(AppDelegate::StartInfo::fromEnvironment().loginStart);
    EXPECT_FALSE(qEnvironmentVariableIsSet(LaunchAtLogin::kLoginStartVariable));
    EXPECT_FALSE(AppDelegate::StartInfo::fromEnvironment().loginStart);
}

TEST(StartInfo, FirstPortOverrideIsBounded)
{
    // 65530 fits a quint16 yet gives nullopt: the upper bound is below the type's.
    const std::pair<const char *, std::optional<quint16>> cases[] = {
        {"8000", 8000}, {"0", std::nullopt}, {"65530", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &[value, expected] : cases) {
        qputenv("BRIMTILE_FIRST_PORT", value);
        EXPECT_EQ(AppDelegate::StartInfo::fromEnvironment().firstPort, expected) << value;
    }
    // Keeps the last case's value from later tests in this process.
    qunsetenv("BRIMTILE_FIRST_PORT");
}
