/*
 * Checks the two return types for work that can fail, one carrying a value and one carrying only
 * success, using two small functions that return either outcome.
 */
#include <gtest/gtest.h>

#include "base/result.h"

namespace brimtile {
namespace {

Result<int> half(int n)
{
    if (n % 2)
        return Error{Error::Kind::Invalid, QStringLiteral("odd")};
    return n / 2;
}

Status check(bool ok)
{
    if (!ok)
        return Error{Error::Kind::Io, QStringLiteral("disk"), QStringLiteral("full")};
    // An empty Status means success.
    return {};
}

TEST(Result, HoldsAValueOrWhyItFailed)
{
    const Result<int> four = half(8);
    ASSERT_TRUE(four);
    EXPECT_TRUE(four.has_value());
    EXPECT_EQ(*four, 4);
    EXPECT_EQ(four.toOptional(), 4);

    const Result<int> odd = half(3);
    ASSERT_FALSE(odd);
    // The whole error is compared, so the detail that half() leaves out has to be empty.
    EXPECT_EQ(odd.error(), (Error{Error::Kind::Invalid, QStringLiteral("odd"), {}}));
    EXPECT_EQ(odd.toOptional(), std::nullopt);

    EXPECT_TRUE(check(true).ok());
    const Status failed = check(false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Error::Kind::Io);
    EXPECT_EQ(failed.error().code, QStringLiteral("full"));
}

} // namespace
} // namespace brimtile
