/*
 * Checks the section selection of the settings window's model, the table of section names and
 * titles behind it, and the sidebar list built on both. A section can be chosen as an enum value
 * or as a QVariant holding its name, and both routes end in the same state and the same change
 * signal. The sidebar takes its rows from the section table and its badge from the pending
 * requests of a Pairing, so the tests compare its data with those sources.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

#include "claude/claudecodewatch.h"
#include "sidebarmodel.h"
#include "windowmodel.h"
#include "windowsection.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeuserdefaults.h"
#include "pairing/pairing.h"

using namespace brimtile;

namespace {

// The order of the fields matters: the model takes defaults in its constructor and its callback
// writes setupsMade, so both must exist before it and outlive it. The callback captures this, so
// an instance has to stay where it was built.
struct Models {
    FakeUserDefaults defaults;
    int setupsMade = 0;
    // Counting the calls shows when the model asks for a setup. The home path does not exist, so
    // no real user settings are read through it.
    WindowModel model{defaults, [this] {
                          ++setupsMade;
                          return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt);
                      }};
};

} // namespace

TEST(WindowModel, StartsOnGeneralWithAnUnrefreshedWatch)
{
    Models m;
    EXPECT_EQ(m.model.section(), WindowSection::general);
    EXPECT_EQ(m.model.sectionName(), QStringLiteral("general"));
    // Building the model alone must not call the setup callback, so the checks below see the state
    // before any refresh.
    EXPECT_EQ(m.setupsMade, 0);
    EXPECT_TRUE(m.model.claude().hasJQ());
    EXPECT_TRUE(m.model.claude().notices().isEmpty());
}

TEST(WindowModel, TellsObserversOnlyOfRealChanges)
{
    Models m;
    QSignalSpy spy(&m.model, &WindowModel::sectionChanged);
    m.model.setSection(WindowSection::general);
    EXPECT_EQ(spy.count(), 0);
    m.model.setSection(WindowSection::widgets);
    EXPECT_EQ(spy.count(), 1);
    m.model.setSection(WindowSection::widgets);
    EXPECT_EQ(spy.count(), 1);
}

TEST(WindowModel, SelectionIgnoresNothingTheCurrentSectionAndUnknownNames)
{
    Models m;
    QSignalSpy spy(&m.model, &WindowModel::sectionChanged);
    // Five inputs that must leave the section alone: no value, an invalid QVariant, the section
    // already shown, a name in the wrong case and a number. One signal from any of them would fail
    // the count.
    m.model.setSelection(std::nullopt);
    m.model.setSelectionValue(QVariant());
    m.model.setSelectionValue(QStringLiteral("general"));
    m.model.setSelectionValue(QStringLiteral("Widgets"));
    m.model.setSelectionValue(42);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(m.model.selectionValue().toString(), QStringLiteral("general"));

    m.model.setSelectionValue(QStringLiteral("nowPlaying"));
    EXPECT_EQ(m.model.section(), WindowSection::nowPlaying);
    m.model.setSelection(WindowSection::devices);
    EXPECT_EQ(m.model.selection(), WindowSection::devices);
    // One signal for nowPlaying and one for devices, with none added by the five ignored calls
    // above.
    EXPECT_EQ(spy.count(), 2);
}

// An empty section means that the text must not match. The soon field is then empty too, since
// there is no section to look it up for.
struct NameCase {
    const char *name;
    const char *text;
    std::optional<WindowSection> section;
    std::optional<Soon> soon;
};

const NameCase nameCases[] = {
    {"general", "general", WindowSection::general, std::nullopt},
    {"claude", "claude", WindowSection::claude, std::nullopt},
    {"nowPlaying", "nowPlaying", WindowSection::nowPlaying, Soon::nowPlaying},
    {"instagram", "instagram", WindowSection::instagram, Soon::instagram},
    {"capitalised", "NowPlaying", std::nullopt, std::nullopt},
    {"empty", "", std::nullopt, std::nullopt},
    {"padded", " obs", std::nullopt, std::nullopt},
};

class SectionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SectionNames, MatchExactly)
{
    const NameCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const std::optional<WindowSection> section = windowSectionFromName(text);
    EXPECT_EQ(section, c.section);
    // The facts are read only after a match, because dereferencing an empty optional is undefined.
    // "obs" with a leading space gives nothing on both sides, while "instagram" gives
    // Soon::instagram.
    EXPECT_EQ(section ? windowSectionFacts(*section).soon : std::nullopt, c.soon);
    // Names must also survive the way back, from section to text, which can only be asked for
    // texts that match.
    if (c.section) {
        EXPECT_EQ(windowSectionName(*c.section), text);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SectionNames, ::testing::ValuesIn(nameCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WindowSection, TheLastFiveShareTheirNamesWithTheComingSoonCases)
{
    // The offset skips the five sections that are ready: i = 0 compares section 5 with the first
    // soon case. Reordering either list without the other breaks this pairing.
    for (std::size_t i = 0; i < kAllSoon.size(); ++i)
        EXPECT_EQ(windowSectionFacts(kAllWindowSections[i + 5]).soon, kAllSoon[i]);
}

// Marks every text it is asked for, to tell looked-up titles from the rest.
class MarkingTranslator final : public QTranslator {
public:
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("[t]") + QString::fromUtf8(sourceText);
    }
    // A QTranslator without a loaded file counts as empty. This one answers from code, so it has
    // to report that it has texts.
    bool isEmpty() const override { return false; }
};

TEST(WindowSection, TitlesAreLookedUpExceptBrandNamesAndTheSidebarShowsTheSame)
{
    MarkingTranslator marking;
    // Installed before the models are built, so that a title looked up during construction would
    // carry the mark as well.
    QCoreApplication::installTranslator(&marking);
    Models m;
    FakeClock clock;
    Pairing pairing(std::nullopt, clock);
    SidebarModel sidebar(pairing, m.model.claude());
    const struct {
        const char *name;
        const char *title;
    } cases[] = {
        {"devices", "[t]Aparelhos"}, {"claude", "[t]Claude Code"}, {"nowPlaying", "[t]Tocando agora"},
        {"obs", "OBS"},              {"youtube", "YouTube"},         {"NowPlaying", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = m.model.titleOf(QString::fromLatin1(c.name));
        EXPECT_EQ(title.toStdString(), c.title);
        // "NowPlaying" is no section: its title is empty and it has no row, so the sidebar
        // comparison is skipped for it.
        if (const auto section = windowSectionFromName(QString::fromLatin1(c.name))) {
            EXPECT_EQ(sidebar.index(SidebarModel::rowOf(*section)).data(SidebarModel::TitleRole).toString(), title);
        }
    }
    // A translator acts on the whole process. Left in place, "Geral" in the next test would read
    // "[t]Geral".
    QCoreApplication::removeTranslator(&marking);
}

TEST(SidebarModel, ListsTheTenRowsInOrderWithTitlesAndIcons)
{
    FakeClock clock;
    Pairing pairing(std::nullopt, clock);
    Models m;
    SidebarModel sidebar(pairing, m.model.claude());
    // Checks the general rules of item models, and in Fatal mode ends the process at the first
    // broken one.
    QAbstractItemModelTester tester(&sidebar, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList titles{"Geral", "Aparelhos", "Botões", "Widgets", "Claude Code",
                             "OBS", "Tocando agora", "YouTube", "Twitch", "Instagram"};
    const QStringList icons{"tune", "tablet_mac", "touch_app", "speed", "terminal",
                            "fiber_manual_record", "queue_music", "smart_display", "live_tv", "photo_camera"};
    // Fatal on purpose, since the loop indexes both lists with the row number.
    ASSERT_EQ(sidebar.rowCount(), 10);
    for (int row = 0; row < 10; ++row) {
        const QModelIndex index = sidebar.index(row);
        EXPECT_EQ(index.data(SidebarModel::TitleRole).toString(), titles[row]);
        EXPECT_EQ(index.data(SidebarModel::IconRole).toString(), icons[row]);
        EXPECT_EQ(index.data(SidebarModel::SectionRole).toString(),
                  windowSectionName(kAllWindowSections[static_cast<std::size_t>(row)]));
        // Rows 0 to 4 are ready sections; rows 5 to 9, from OBS to Instagram, are marked as coming
        // soon.
        EXPECT_EQ(index.data(SidebarModel::SoonRole).toBool(), row >= 5);
        EXPECT_EQ(index.data(SidebarModel::BadgeRole).toInt(), 0);
    }
}

TEST(SidebarModel, CountsPendingRequestsOnTheDevicesRow)
{
    FakeClock clock;
    Pairing pairing(std::nullopt, clock);
    Models m;
    SidebarModel sidebar(pairing, m.model.claude());
    QSignalSpy changed(&sidebar, &QAbstractItemModel::dataChanged);
    // Kept across the requests below, which works because they change data in this row and do not
    // add or remove rows.
    const QModelIndex devices = sidebar.index(SidebarModel::rowOf(WindowSection::devices));

    const auto first = pairing.request(QStringLiteral("device-1"), QStringLiteral("Tablet"), QStringLiteral("web"),
                                       std::nullopt, QStringLiteral("192.168.1.20"));
    pairing.request(QStringLiteral("device-2"), QStringLiteral("Phone"), QStringLiteral("web"), std::nullopt,
                    QStringLiteral("192.168.1.21"));
    EXPECT_EQ(devices.data(SidebarModel::BadgeRole).toInt(), 2);
    ASSERT_GE(changed.count(), 2);
    // The arguments of dataChanged are first index, last index and roles. Naming only the badge
    // role spares views from reading the title and icon again.
    EXPECT_EQ(changed.last().at(0).toModelIndex(), devices);
    EXPECT_EQ(changed.last().at(2).value<QList<int>>(), QList<int>{SidebarModel::BadgeRole});

    // The value returned by the first request names it for the denial, so the count falls from 2
    // to 1 and the second device stays pending.
    pairing.deny(first.value);
    EXPECT_EQ(devices.data(SidebarModel::BadgeRole).toInt(), 1);
}
