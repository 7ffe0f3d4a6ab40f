#include <gtest/gtest.h>

#include <QSignalSpy>

#include "claude/claudecodescripts.h"
#include "claude/claudetesting.h"
#include "deck/decksettings.h"
#include "feeds/feedstore.h"
#include "claudeconnectpagemodel.h"
#include "claudewatchpagemodel.h"
#include "feedspagemodel.h"
#include "widgetspagemodel.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeuserdefaults.h"

namespace brimtile {
namespace {

using Show = DeckSettings::Show;

TEST(WidgetsPageModel, ShowByRawNameAndAnUnknownNameChangesNothing)
{
    DeckSettings settings(std::nullopt);
    WidgetsPageModel model(settings);
    int notified = 0;
    QObject::connect(&model, &WidgetsPageModel::valuesChanged, [&] { ++notified; });

    EXPECT_EQ(model.showName(QStringLiteral("disk")), DeckSettings::rawValue(settings.show(QStringLiteral("disk"))));
    model.setShowName(QStringLiteral("never"), QStringLiteral("disk"));
    EXPECT_EQ(settings.show(QStringLiteral("disk")), Show::never);
    EXPECT_EQ(model.showName(QStringLiteral("disk")), QStringLiteral("never"));
    EXPECT_FALSE(model.isShown(QStringLiteral("disk")));
    model.setShowName(QStringLiteral("sometimes"), QStringLiteral("disk"));
    EXPECT_EQ(settings.show(QStringLiteral("disk")), Show::never);
    model.setVisible(true, QStringLiteral("disk"));
    EXPECT_EQ(model.showName(QStringLiteral("disk")), QStringLiteral("always"));
    model.setSpan(3, QStringLiteral("cpu"));
    EXPECT_EQ(settings.span(QStringLiteral("cpu")), 3);
    EXPECT_EQ(model.span(QStringLiteral("cpu")), 3);
    EXPECT_EQ(notified, 3);
}

TEST(FeedsPageModel, NoPortIsAFlagBesideThePort)
{
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    FeedsPageModel model(store);
    int notified = 0;
    QObject::connect(&model, &FeedsPageModel::commandPortChanged, [&] { ++notified; });

    EXPECT_FALSE(model.hasCommandPort());
    EXPECT_EQ(model.commandPort(), 0);
    store.setCommandPort(quint16(7272));
    EXPECT_TRUE(model.hasCommandPort());
    EXPECT_EQ(model.commandPort(), 7272);
    model.disconnect();
    EXPECT_FALSE(model.hasCommandPort());
    EXPECT_FALSE(model.hasTokenHash());
    EXPECT_EQ(notified, 2);
}

// A home whose one Claude Code folder has hooks of an older release.
struct OutdatedHome {
    test::TempHome home;
    FakeUserDefaults defaults;
    ClaudeCodeWatch watch{defaults, ClaudeCodeWatch::defaultMakeSetup(home.path())};

    OutdatedHome()
    {
        home.write(".claude/settings.json",
                   R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"curl -K ~/.config/brimtile/feed.curl"}]}]}})");
    }
};

TEST(ClaudeWatchPageModel, MapsPlacesAndNoticesAndFollowsTheWatch)
{
    OutdatedHome h;
    ClaudeWatchPageModel model(h.watch);
    QSignalSpy places(&model, &ClaudeWatchPageModel::placesChanged);
    model.refresh();
    EXPECT_EQ(places.count(), 1);
    ASSERT_EQ(model.places().size(), 1);
    const QVariantMap place = model.places()[0].toMap();
    EXPECT_EQ(place["settings"], h.home.file(".claude/settings.json"));
    EXPECT_EQ(place["name"], QStringLiteral("~/.claude"));
    EXPECT_EQ(place["hooks"], QStringLiteral("outdated"));
    EXPECT_EQ(place["statusline"], QStringLiteral("wrappable"));
    ASSERT_EQ(model.notices().size(), 1);
    const QVariantMap notice = model.notices()[0].toMap();
    EXPECT_EQ(notice["kind"], QStringLiteral("outdated"));
    EXPECT_EQ(notice["places"].toList().size(), 1);
}

TEST(ClaudeNoticesPageModel, RowsCarryTheTextsAndButtonsOfEachShownNotice)
{
    OutdatedHome h;
    h.watch.refresh();
    ClaudeCodeNotices notices(h.watch, h.watch.makeSetup());
    ClaudeNoticesPageModel model(notices);
    ASSERT_EQ(model.rows().size(), 1);
    const QVariantMap row = model.rows()[0].toMap();
    EXPECT_EQ(row["id"], QStringLiteral("outdated"));
    EXPECT_EQ(row["title"], claudeText("Atualizar a conexão"));
    EXPECT_EQ(row["action"], claudeText("Atualizar"));
    EXPECT_EQ(row["canDismiss"], false);
    EXPECT_EQ(row["actionEnabled"], h.watch.hasJQ());
    EXPECT_EQ(model.requestFor(QStringLiteral("outdated")).onlyList(), QStringList{h.home.file(".claude/settings.json")});
}

TEST(ClaudeConnectPageModel, ShowsPlacesWithTheirPlansAndTheTickedOnes)
{
    test::TempHome home;
    FakeUserDefaults defaults;
    ClaudeCodeWatch watch(defaults, ClaudeCodeWatch::defaultMakeSetup(home.path()));
    FakeClock clock;
    FeedStore feeds(std::nullopt, clock);
    home.write(".claude/settings.json", "{}");
    home.write(".claude-x/settings.json", "nope");
    ClaudeConnectSheet sheet(feeds, [] { return std::optional<quint16>(); }, ClaudeConnectRequest{}, watch,
                             watch.makeSetup());
    ClaudeConnectPageModel model(sheet);
    QSignalSpy chosen(&model, &ClaudeConnectPageModel::chosenChanged);
    model.load();
    ASSERT_EQ(model.places().size(), 2);
    const QVariantMap broken = model.places()[1].toMap();
    EXPECT_EQ(broken["settings"], home.file(".claude-x/settings.json"));
    EXPECT_EQ(broken["plan"].toStringList(),
              QStringList{claudeText("O settings.json não é um JSON que o Brimtile entenda: fica como está.")});
    EXPECT_FALSE(broken.contains(QStringLiteral("sharedLine")));
    EXPECT_EQ(model.chosen(), QStringList{home.file(".claude/settings.json")});
    model.choose(home.file(".claude/settings.json"), false);
    EXPECT_TRUE(model.chosen().isEmpty());
    EXPECT_GE(chosen.count(), 1);
    EXPECT_FALSE(model.isDone());
    EXPECT_TRUE(model.outcomes().isEmpty());
    EXPECT_FALSE(model.canConnect());
}

} // namespace
} // namespace brimtile
