/*
 * Checks the values that the Claude Code pages receive: places and notices as maps of text, the
 * rows of the notices page, and the choices on the connect page. Settings files are written into a
 * temporary home, the watch or the connect sheet reads them, and the page models turn the result
 * into lists and maps. Reading happens on request, so a test writes its files first and then calls
 * refresh or load.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "claude/claudecodescripts.h"
#include "claude/claudetesting.h"
#include "feeds/feedstore.h"
#include "claudeconnectpagemodel.h"
#include "claudenoticespagemodel.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeuserdefaults.h"

namespace brimtile {
namespace {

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

TEST(ClaudeMaps, APlaceAndANoticeCarryTheirStatesAsText)
{
    OutdatedHome h;
    h.watch.refresh();
    ASSERT_EQ(h.watch.places().size(), 1);
    // The one hook in the file runs a command of the old form, which makes it "outdated". The file
    // has no status line of its own, and that place is reported as "wrappable".
    const QVariantMap place = claudePlaceMap(h.watch.places()[0]);
    EXPECT_EQ(place["settings"], h.home.file(".claude/settings.json"));
    EXPECT_EQ(place["name"], QStringLiteral("~/.claude"));
    EXPECT_EQ(place["hooks"], QStringLiteral("outdated"));
    EXPECT_EQ(place["statusline"], QStringLiteral("wrappable"));
    ASSERT_EQ(h.watch.notices().size(), 1);
    const QVariantMap notice = claudeNoticeMap(h.watch.notices()[0]);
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
    // Whether jq is installed depends on the machine, so the row is compared with what the watch
    // found and not with a fixed value.
    EXPECT_EQ(row["actionEnabled"], h.watch.hasJQ());
    // The row's id leads back to a connect request limited to the places of that notice, so other
    // folders are left alone.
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
    // This text is not JSON. The place must still be listed, with a plan that says the file stays
    // as it is, and it must not be ticked.
    home.write(".claude-x/settings.json", "nope");
    // The port function gives no value, as when no server is listening.
    ClaudeConnectSheet sheet(feeds, [] { return std::optional<quint16>(); }, ClaudeConnectRequest{}, watch,
                             watch.makeSetup());
    ClaudeConnectPageModel model(sheet);
    // The spy is made before load, so it may also count a signal from loading. The check below
    // therefore asks for at least one.
    QSignalSpy chosen(&model, &ClaudeConnectPageModel::chosenChanged);
    model.load();
    ASSERT_EQ(model.places().size(), 2);
    const QVariantMap broken = model.places()[1].toMap();
    EXPECT_EQ(broken["settings"], home.file(".claude-x/settings.json"));
    EXPECT_EQ(broken["plan"].toStringList(),
              QStringList{claudeText("O settings.json não é um JSON que o Brimtile entenda: fica como está.")});
    EXPECT_FALSE(broken.contains(QStringLiteral("sharedLine")));
    EXPECT_EQ(model.chosen(), QStringList{home.file(".claude/settings.json")});
    // Unticking the only chosen place leaves the list empty, and with that and no port the model
    // must not offer to connect.
    model.choose(home.file(".claude/settings.json"), false);
    EXPECT_TRUE(model.chosen().isEmpty());
    EXPECT_GE(chosen.count(), 1);
    EXPECT_FALSE(model.isDone());
    EXPECT_TRUE(model.outcomes().isEmpty());
    EXPECT_FALSE(model.canConnect());
}

} // namespace
} // namespace brimtile
