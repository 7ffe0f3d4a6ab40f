/*
 * Feeds fixed inputs to free functions and compares the colours, texts, row ids, cell numbers and
 * geometry they return. No window, deck or event loop takes part, and the tests share no state, so
 * they can run in any order. The level colours are table driven: a row of the table reaches the
 * test body as its parameter and lends its name to the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "claudeexamples.h"
#include "palette.h"

using namespace brimtile;
using namespace brimtile::claudeexamples;

namespace {

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores. The value is a double against whole thresholds, so 79.9 can lie just under 80.
struct LevelCase {
    const char *name;
    double value;
    qint64 yellow, red;
    QColor expected;
};

class LevelColor : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelColor, RedFirstThenYellowElseGreen)
{
    const LevelCase &c = GetParam();
    EXPECT_EQ(levelColor(c.value, c.yellow, c.red), c.expected);
}

// Both thresholds are inclusive. The crossed rows fix the order of the checks: with yellow at 90
// and red at 80, 85 is red although it never reached yellow, and 70 is green.
INSTANTIATE_TEST_SUITE_P(Table, LevelColor,
                         ::testing::Values(LevelCase{"belowYellow", 23, 50, 80, palette::deckGreen()},
                                           LevelCase{"atYellow", 50, 50, 80, palette::deckYellow()},
                                           LevelCase{"aboveYellow", 51, 50, 80, palette::deckYellow()},
                                           LevelCase{"atRed", 80, 50, 80, palette::deckRed()},
                                           LevelCase{"justBelowRed", 79.9, 50, 80, palette::deckYellow()},
                                           LevelCase{"crossedThresholds", 85, 90, 80, palette::deckRed()},
                                           LevelCase{"crossedBelowBoth", 70, 90, 80, palette::deckGreen()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClaudeExamples, WholeNumbersTruncateTowardsZero)
{
    EXPECT_EQ(wholeNumber(23.9), QStringLiteral("23"));
    EXPECT_EQ(wholeNumber(51), QStringLiteral("51"));
    EXPECT_EQ(wholeNumber(-4.5), QStringLiteral("-4"));
    // Too large for 32 bits: the digits must neither wrap nor turn into an exponent.
    EXPECT_EQ(wholeNumber(123456789012.7), QStringLiteral("123456789012"));
    // NaN and 1e300 fit no 64-bit integer, and a plain cast of either is undefined, so both must
    // give zero.
    EXPECT_EQ(wholeNumber(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
    EXPECT_EQ(wholeNumber(1e300), QStringLiteral("0"));
}

TEST(ClaudeExamples, ShownRowsFollowTheRowsOrderAndIgnoreUnknownLines)
{
    const QStringList rows{QStringLiteral("5h"), QStringLiteral("7d"), QStringLiteral("contexto")};
    EXPECT_EQ(shownRowIds(rows, {QStringLiteral("7d"), QStringLiteral("5h")}),
              (QStringList{QStringLiteral("5h"), QStringLiteral("7d")}));
    EXPECT_EQ(shownRowIds(rows, {QStringLiteral("gone"), QStringLiteral("contexto")}),
              QStringList{QStringLiteral("contexto")});
    EXPECT_TRUE(shownRowIds(rows, {QStringLiteral("gone")}).isEmpty());
    EXPECT_EQ(accountText({QStringLiteral("Trabalho"), QStringLiteral("Casa")}), QStringLiteral("Trabalho"));
    EXPECT_EQ(accountText({}), QString());
}

TEST(ClaudeExamples, OnlyOneOrTwoDrawsThatCellElseBoth)
{
    EXPECT_EQ(cells(1), QList<int>{1});
    EXPECT_EQ(cells(2), QList<int>{2});
    EXPECT_EQ(cells(3), (QList<int>{1, 2}));
    // Zero counts as no choice, like an absent value.
    EXPECT_EQ(cells(0), (QList<int>{1, 2}));
    EXPECT_EQ(cells(std::nullopt), (QList<int>{1, 2}));
}

TEST(ClaudeExamples, StarSpokesRunFromTheCentreClockwiseFromStraightUp)
{
    const QList<QLineF> spokes = sessionStarSpokes(QRectF(0, 0, 30, 14));
    ASSERT_EQ(spokes.size(), 6);
    for (const QLineF &spoke : spokes) {
        // In a 30 by 14 box the centre is (15, 7) and the length is half the shorter side, 7. Y
        // grows downwards, so straight up ends at y 0.
        EXPECT_EQ(spoke.p1(), QPointF(15, 7));
        EXPECT_NEAR(spoke.length(), 7, 1e-9);
    }
    EXPECT_NEAR(spokes[0].p2().x(), 15, 1e-9);
    EXPECT_NEAR(spokes[0].p2().y(), 0, 1e-9);
    EXPECT_GT(spokes[1].p2().x(), 15);           // upper right
    EXPECT_LT(spokes[1].p2().y(), 7);
    EXPECT_GT(spokes[2].p2().y(), 7);            // lower right
    EXPECT_NEAR(spokes[3].p2().y(), 14, 1e-9);   // straight down
    EXPECT_LT(spokes[4].p2().x(), 15);           // lower left
    EXPECT_LT(spokes[5].p2().y(), 7);            // upper left
}

TEST(ClaudeExamples, BannerCanvasKeepsItsRatioUpTo768)
{
    // 384 / 768 gives the scale 0.5, and 118 * 0.5 the height 59.
    const auto half = bannerCanvas(384);
    EXPECT_EQ(half.size, QSizeF(384, 59));
    EXPECT_EQ(half.scale, 0.5);
    const auto wide = bannerCanvas(1000);
    EXPECT_EQ(wide.size, QSizeF(768, 118));
    EXPECT_EQ(wide.scale, 1);
    // A negative width is treated as zero, not as a mirrored canvas.
    EXPECT_EQ(bannerCanvas(-5).size, QSizeF(0, 0));
}

} // namespace
