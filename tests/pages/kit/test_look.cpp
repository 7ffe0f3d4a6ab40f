/*
 * Pins down how the interface looks: colours, number formats, tinted icons, deck preview geometry,
 * the window's first frame and the soft glow. The table-driven checks share one shape: a struct
 * describes a row, an array holds the rows, and a parameterised suite runs its body once per row
 * under the row's name. The icon tests that need files write them to a temporary folder first and
 * then point a provider at it. The number test changes the process-wide default locale, so it runs
 * in a fixture that puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "deckgeometry.h"
#include "iconimageprovider.h"
#include "mainwindow.h"
#include "palette.h"
#include "softglow.h"

using namespace brimtile;

namespace {

struct ColorCase {
    // Becomes part of the test's name, so it must be unique in the table and use only ASCII
    // letters, digits and underscores, as googletest requires.
    const char *name;
    const char *colorName;
    int red, green, blue;
};

// Blue, 10, 132, 255, is also the answer for a name that is not found. The lookup is
// case-sensitive: "indigo" has its own colour, while "Indigo" falls back to blue, as do the empty
// name and the markup.
const ColorCase colorCases[] = {
    {"indigo", "indigo", 94, 92, 230},   {"purple", "purple", 191, 90, 242}, {"pink", "pink", 255, 45, 85},
    {"red", "red", 255, 59, 48},         {"orange", "orange", 255, 149, 0},  {"yellow", "yellow", 245, 168, 0},
    {"green", "green", 52, 199, 89},     {"teal", "teal", 48, 176, 199},     {"gray", "gray", 142, 142, 147},
    {"capitalised", "Indigo", 10, 132, 255}, {"empty", "", 10, 132, 255},     {"blue", "blue", 10, 132, 255},
    {"unknown", "<b>red</b>", 10, 132, 255},
};

class ColorNamed : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorNamed, GivesTheTableColourOrBlue)
{
    const ColorCase &c = GetParam();
    EXPECT_EQ(palette::color(QString::fromUtf8(c.colorName)), QColor(c.red, c.green, c.blue));
}

INSTANTIATE_TEST_SUITE_P(Table, ColorNamed, ::testing::ValuesIn(colorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Palette, HoldsTheFixedAndDeckColours)
{
    EXPECT_EQ(palette::accentYellow(), QColor(255, 214, 10));
    EXPECT_EQ(palette::accentInk(), QColor(20, 20, 19));
    EXPECT_EQ(palette::accentViolet(), QColor(110, 86, 255));
    EXPECT_EQ(palette::windowBackground(), QColor(20, 20, 21));
    EXPECT_EQ(palette::brandGradient(), (QList<QColor>{QColor(91, 43, 255), QColor(47, 107, 255), QColor(255, 79, 163)}));
    // QColor keeps 16 bits per channel, so the alpha has to come from the same fraction. 0.65 is
    // stored as 42598, whereas an 8-bit alpha of 166 would be stored as 42662 and compare unequal.
    EXPECT_EQ(palette::deckLabel(), QColor::fromRgbF(1, 1, 1, 0.65f));
    EXPECT_EQ(palette::deckSourceLabel(), QColor::fromRgbF(1, 1, 1, 0.6f));
    EXPECT_EQ(palette::deckTrack(), QColor::fromRgbF(1, 1, 1, 0.14f));
    EXPECT_EQ(palette::deckSeries().size(), 3);
    EXPECT_EQ(palette::deckSeries()[1], QColor::fromRgbF(1, 1, 1, 0.62f));
    EXPECT_EQ(palette::deckGreen(), QColor(52, 199, 89));
    EXPECT_EQ(palette::deckYellow(), QColor(255, 214, 10));
    EXPECT_EQ(palette::deckRed(), QColor(255, 59, 48));
    EXPECT_EQ(palette::deckOrange(), QColor(255, 149, 0));
}

class DefaultLocale : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(m_saved); }
    // A default-constructed QLocale copies the current default. The fixture is built before the
    // test body runs, so this holds the locale from before the first setDefault, and TearDown
    // restores it even when a check fails.
    QLocale m_saved;
};

TEST_F(DefaultLocale, FormattedNumberUsesBrazilianPortugueseForPortugueseWhateverTheRegion)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formattedNumber(19.6, QStringLiteral("pt-BR")), QStringLiteral("19,6"));
    EXPECT_EQ(formattedNumber(1284, QStringLiteral("pt-BR")), QStringLiteral("1.284"));
    EXPECT_EQ(formattedNumber(1093, QStringLiteral("pt")), QStringLiteral("1.093"));
    EXPECT_EQ(formattedNumber(19.6, QStringLiteral("en")), QStringLiteral("19.6"));
    EXPECT_EQ(formattedNumber(1284, QStringLiteral("en")), QStringLiteral("1,284"));
    // For "en" the separators follow the default locale, not the language: 19.6 reads "19.6" under
    // the United States default and "19,6" under the German one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formattedNumber(19.6, QStringLiteral("en")), QStringLiteral("19,6"));
}

struct IconFolder {
    QTemporaryDir dir;
    // ASSERT_TRUE needs a void function and leaves only this one, so the calling test runs on
    // after a failed open. The file is closed when it goes out of scope, so its bytes can be read
    // once write returns.
    void write(const QString &name, const QByteArray &svg) const
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(svg);
    }
};

// The black square fills its whole view box, so the pixel in the middle is fully covered and shows
// the tint alone.
const QByteArray kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                           R"(<rect x="0" y="0" width="10" height="10" fill="black"/></svg>)";

TEST(IconImageProvider, TintsTheIconInTheAskedColourAtTheAskedSize)
{
    IconFolder folder;
    folder.write(QStringLiteral("square.svg"), kSquare);
    IconImageProvider provider(folder.dir.path());
    QSize size;
    // The colour is written as alpha, red, green, blue in hex: ff is opaque, then 0a, 84 and ff
    // give 10, 132 and 255.
    const QImage image = provider.requestImage(QStringLiteral("square?color=ff0a84ff"), &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    ASSERT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(10, 132, 255));
    // Hex 80 is 128, and 128 / 255 is about 0.502, hence the tolerance.
    const QImage faint = provider.requestImage(QStringLiteral("square?color=80ffffff"), &size, QSize(8, 8));
    EXPECT_NEAR(faint.pixelColor(4, 4).alphaF(), 0.5, 0.01);
}

TEST(IconImageProvider, ReadsEachFileOnceAndRetriesAMissingOne)
{
    IconFolder folder;
    IconImageProvider provider(folder.dir.path());
    EXPECT_EQ(provider.renderer(QStringLiteral("square")), nullptr);
    QSize size;
    // A missing icon still gives an image of the asked size, fully transparent, and does not count
    // as a load.
    const QImage blank = provider.requestImage(QStringLiteral("square?color=ff000000"), &size, QSize(16, 16));
    EXPECT_EQ(blank.size(), QSize(16, 16));
    EXPECT_EQ(blank.pixelColor(8, 8).alpha(), 0);
    EXPECT_EQ(provider.loads(), 0);

    folder.write(QStringLiteral("square.svg"), kSquare);
    // The earlier miss must not be remembered, or the file written since would stay unseen.
    ASSERT_NE(provider.renderer(QStringLiteral("square")), nullptr);
    provider.requestImage(QStringLiteral("square?color=ff000000"), &size, QSize(16, 16));
    provider.requestImage(QStringLiteral("square?color=ffffffff"), &size, QSize(32, 32));
    EXPECT_EQ(provider.loads(), 1);
    // With the file gone, only a renderer kept in memory can still answer. The two requests above,
    // in different sizes and colours, shared that one load.
    QFile::remove(folder.dir.filePath(QStringLiteral("square.svg")));
    EXPECT_NE(provider.renderer(QStringLiteral("square")), nullptr);
}

struct NameCase {
    const char *name;
    const char *icon;
    bool allowed;
};

const NameCase nameCases[] = {
    {"plain", "tune", true},
    {"digitsDashUnderscore", "Wifi-2_bar", true},
    {"empty", "", false},
    {"parent", "../square", false},
    {"slash", "a/square", false},
    {"absolute", "/etc/passwd", false},
    {"dot", "square.svg", false},
    {"space", "square ", false},
    {"query", "square?x", false},
    {"percent", "%2e%2e", false},
    {"markup", "<b>x</b>", false},
    {"nonLatin", "ícone", false},
    {"newline", "square\n", false},
};

class IconNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(IconNames, OnlyPlainNamesAreLookedUp)
{
    const NameCase &c = GetParam();
    IconFolder folder;
    folder.write(QStringLiteral("square.svg"), kSquare);
    QDir(folder.dir.path()).mkdir(QStringLiteral("a"));
    folder.write(QStringLiteral("a/square.svg"), kSquare);
    // The provider is rooted in the inner folder, so "../square" points at a file that really
    // exists. A null renderer then shows that the name was refused, not that the file was missing.
    IconImageProvider provider(folder.dir.path() + QStringLiteral("/a"));
    const QString name = QString::fromUtf8(c.icon);
    EXPECT_EQ(IconImageProvider::isIconName(name), c.allowed);
    if (!c.allowed) {
        EXPECT_EQ(provider.renderer(name), nullptr);
        // In an image address everything after "?" is the query, so QML
        // never builds one from such a name (see Kit::iconSource).
        if (name.contains(QLatin1Char('?')))
            return;
        QSize size;
        const QImage image = provider.requestImage(name + QStringLiteral("?color=ff000000"), &size, QSize(8, 8));
        EXPECT_EQ(image.pixelColor(4, 4).alpha(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IconNames, ::testing::ValuesIn(nameCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IconImageProvider, WithoutAFolderDrawsNothing)
{
    // "tune" is an allowed name, so the null comes from the absent folder and not from the name
    // check.
    IconImageProvider provider(std::nullopt);
    EXPECT_EQ(provider.renderer(QStringLiteral("tune")), nullptr);
}

// The sizes the deck previews are drawn at.
struct StageCase {
    const char *name;
    double offered;
    double width, height, scale;
};

// The width is the offered one less 24, held between 0 and 386, and the scale is that width over
// 386. For 217: 193 wide, scale 0.5, and 118 × 0.5 = 59 high. For 20 the difference is negative,
// so everything is 0.
const StageCase stageCases[] = {
    {"offered217", 217, 193, 59, 0.5},
    {"offered410", 410, 386, 118, 1},
    {"offeredWide", 900, 386, 118, 1},
    {"offeredNarrow", 20, 0, 0, 0},
};

class SizeStageSizes : public ::testing::TestWithParam<StageCase> {};

TEST_P(SizeStageSizes, KeepTheRowsRatioWithinThePadding)
{
    const StageCase &c = GetParam();
    const auto preview = deckgeometry::sizeStagePreview(c.offered);
    EXPECT_DOUBLE_EQ(preview.area.width(), c.width);
    EXPECT_NEAR(preview.area.height(), c.height, 0.01);
    EXPECT_DOUBLE_EQ(preview.scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(Table, SizeStageSizes, ::testing::ValuesIn(stageCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct BarCase {
    const char *name;
    QList<double> percents;
    double width;
    QList<double> widths;
};

// A part gets its percentage of the width less 2, and the last entry is what remains after the
// parts and their gaps. For 30 and 20 of 200: 60 − 2 = 58, 40 − 2 = 38, and 200 − 58 − 38 − 4 =
// 100. A part clamped to 0 still costs its gap, so 0.5 of 200 leaves 198.
const BarCase barCases[] = {
    {"thirtyAndTwentyOf200", {30, 20}, 200, {58, 38, 100}},
    {"oneWhitePart", {38}, 100, {36, 62}},
    {"noParts", {}, 120, {120}},
    {"tinyPart", {0.5}, 200, {0, 198}},
    {"overFull", {80, 40}, 100, {78, 38, 0}},
    {"negative", {-10}, 100, {0, 98}},
};

class ExampleBarWidths : public ::testing::TestWithParam<BarCase> {};

TEST_P(ExampleBarWidths, LeaveTwoPointsAfterEachPartAndNeverGoNegative)
{
    const BarCase &c = GetParam();
    EXPECT_EQ(deckgeometry::exampleBarWidths(c.percents, c.width), c.widths);
}

INSTANTIATE_TEST_SUITE_P(Table, ExampleBarWidths, ::testing::ValuesIn(barCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ChartCase {
    const char *name;
    QList<double> values;
    QList<QPointF> points;
};

// On a 100 by 30 chart y is 30 − value / 2, so 15 lands at 22.5. Values outside 0 to 60 are not
// clamped: 90 gives −15. A single value becomes a flat line across the full width.
const ChartCase chartCases[] = {
    {"bottomMiddleTop", {0, 30, 60}, {QPointF(0, 30), QPointF(50, 15), QPointF(100, 0)}},
    {"outsideTheScale", {-30, 90}, {QPointF(0, 45), QPointF(100, -15)}},
    {"onePoint", {15}, {QPointF(0, 22.5), QPointF(100, 22.5)}},
    {"none", {}, {}},
};

class ExampleChartPoints : public ::testing::TestWithParam<ChartCase> {};

TEST_P(ExampleChartPoints, PutZeroAtTheBottomAndSixtyAtTheTop)
{
    const ChartCase &c = GetParam();
    EXPECT_EQ(deckgeometry::exampleChartPoints(c.values, 100, 30), c.points);
}

INSTANTIATE_TEST_SUITE_P(Table, ExampleChartPoints, ::testing::ValuesIn(chartCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct FrameCase {
    const char *name;
    std::optional<QString> saved;
    QRect expected;
};

const QRect kScreen(0, 0, 1920, 1080);
// The 980 by 700 default in the middle of kScreen: (1920 − 980) / 2 = 470 and (1080 − 700) / 2 =
// 190.
const QRect kCentred(470, 190, 980, 700);

// A saved frame is four whole numbers: x, y, width, height. One that does not parse, is too small
// or too large, or lies off the screens is dropped whole, not adjusted.
const FrameCase frameCases[] = {
    {"none", std::nullopt, kCentred},
    {"saved", QStringLiteral("100 120 1000 640"), QRect(100, 120, 1000, 640)},
    {"offEveryScreen", QStringLiteral("5000 5000 1000 640"), kCentred},
    {"belowTheMinimum", QStringLiteral("10 10 500 300"), kCentred},
    {"garbage", QStringLiteral("10 ten 1000 640"), kCentred},
    {"tooFewNumbers", QStringLiteral("10 10 1000"), kCentred},
    {"huge", QStringLiteral("0 0 2147483647 2147483647"), kCentred},
};

class InitialFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(InitialFrame, RestoresASoundSavedFrameElseCentres)
{
    const FrameCase &c = GetParam();
    EXPECT_EQ(MainWindow::initialFrame(c.saved, kScreen, {kScreen}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, InitialFrame, ::testing::ValuesIn(frameCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The coverage of a 100 × 60 image holding a 60 × 20 rectangle (margin 20)
// with corners of 6, blurred by blur.
int coverageAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

TEST(SoftGlow, WithoutBlurIsTheRoundedRectangleItself)
{
    // A margin of 20 puts the rectangle on columns 20 to 79 and rows 20 to 39, so column 21 is
    // just inside and column 18 just outside.
    const QImage shape = SoftGlow::coverage(QSize(100, 60), 20, 6, 0);
    ASSERT_EQ(shape.size(), QSize(100, 60));
    EXPECT_EQ(coverageAt(shape, 50, 30), 255);
    EXPECT_EQ(coverageAt(shape, 21, 30), 255);
    EXPECT_EQ(coverageAt(shape, 18, 30), 0);
    // The corner is cut: the rectangle's own corner pixel stays clear.
    EXPECT_EQ(coverageAt(shape, 20, 20), 0);
    EXPECT_EQ(coverageAt(shape, 50, 10), 0);
}

TEST(SoftGlow, BlurSpreadsTheEdgeOutwardAndFadesToNothing)
{
    const QImage glow = SoftGlow::coverage(QSize(100, 60), 20, 6, 8);
    // Deep inside: still full; at the straight edge about half; a few points
    // out still lit; past the margin nothing.
    EXPECT_GE(coverageAt(glow, 50, 30), 250);
    EXPECT_NEAR(coverageAt(glow, 20, 30), 128, 30);
    EXPECT_GT(coverageAt(glow, 16, 30), 10);
    EXPECT_EQ(coverageAt(glow, 0, 30), 0);
    // Falling all the way out from the middle, to the left and upwards.
    for (int x = 50; x > 0; --x)
        EXPECT_LE(coverageAt(glow, x - 1, 30), coverageAt(glow, x, 30)) << x;
    // Equal neighbours are allowed, because coverage is level both deep inside and far outside.
    // The loop stops at 1 so that y − 1 stays in the image.
    for (int y = 30; y > 0; --y)
        EXPECT_LE(coverageAt(glow, 50, y - 1), coverageAt(glow, 50, y)) << y;
    // Symmetric about the middle.
    EXPECT_EQ(coverageAt(glow, 10, 30), coverageAt(glow, 89, 30));
    // Columns run from 0 to 99 and rows from 0 to 59, so column 10 mirrors 89 and row 12 mirrors
    // 47.
    EXPECT_EQ(coverageAt(glow, 50, 12), coverageAt(glow, 50, 47));
}
