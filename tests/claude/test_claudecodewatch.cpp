// The watch's notices and stored parts, the notices' update action and the
// connect sheet's choosing, over temporary homes.

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include "claude/claudecodescripts.h"
#include "claude/claudecodewatch.h"
#include "claude/claudeconnectsheet.h"
#include "claudetesting.h"
#include "feeds/feedstore.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeuserdefaults.h"
#include "platform/linux/settingsuserdefaults.h"

using namespace brimtile;
using Notice = ClaudeCodeWatch::Notice;
using Part = ClaudeCodeWatch::Part;
using Place = ClaudeCodeSetup::Place;
using Statusline = ClaudeCodeSetup::Statusline;
using Hooks = ClaudeCodeSetup::Hooks;

namespace {

// Builds a Place in memory, without touching a disk, and marks it as existing. By default it is
// readable, has no hooks and keeps the default status line, so each constant below spells out only
// what sets it apart.
Place place(const QString &path, QStringList folders, Statusline statusline = {}, Hooks hooks = Hooks::None,
            bool readable = true)
{
    Place p;
    p.settings = path;
    p.folders = std::move(folders);
    p.exists = true;
    p.isReadable = readable;
    p.statusline = statusline;
    p.hooks = hooks;
    return p;
}

// These constants must stay above noticeCases: globals of one file are initialised in order, and
// the table copies them.
const Place kA = place("/h/.claude/settings.json", {".claude"});
// One settings file reached through two folders. It tells rules that work per folder, such as
// dismissing, from rules that work per settings file, such as being connected.
const Place kB = place("/h/.claude-b/settings.json", {".claude-b", ".claude-c"});
const Place kBad = place("/h/.claude-x/settings.json", {".claude-x"}, {}, Hooks::None, false);
// It has the same path as kA, so a case can use one or the other but not both. Its parts are in
// place, only the hooks are of an older form.
const Place kWrappedOld = place("/h/.claude/settings.json", {".claude"}, Statusline::wrapped(), Hooks::Outdated);

// The keys differ in kind: connected is keyed by the path of the settings file, while dismissed
// holds bare folder names.
struct NoticeCase {
    const char *name;
    QList<Place> places;
    ClaudeCodeWatch::Connected connected;
    std::set<QString> dismissed;
    QList<Notice> expected;
};

// With nothing connected there is at most one Found notice; one folder not dismissed is enough to
// raise it, and it then lists the dismissed and unreadable folders too. Once something is
// connected, places are judged one by one: kB is still a new account with .claude-b dismissed
// because .claude-c is not, and the unreadable kBad raises nothing. A connection recorded with no
// parts cannot break. Outdated hooks still count as present, so kWrappedOld is Outdated and not
// Broken.
const NoticeCase noticeCases[] = {
    {"NoPlaces", {}, {}, {}, {}},
    {"FoundListsEveryFolder", {kA, kB, kBad}, {}, {".claude", ".claude-b"},
     {{Notice::Kind::Found, {".claude", ".claude-b", ".claude-c", ".claude-x"}, {}, false, false}}},
    {"AllDismissedFindsNothing", {kA}, {}, {".claude"}, {}},
    {"NewAccountUnlessAllItsFoldersAreDismissed", {kA, kB, kBad}, {{kA.settings, {Part::Limits}}}, {".claude-b"},
     {{Notice::Kind::Broken, {}, {kA}, true, false}, {Notice::Kind::NewAccount, {}, {kB}, false, false}}},
    {"AllFoldersDismissed", {kA, kB}, {{kA.settings, {}}}, {".claude-b", ".claude-c"}, {}},
    {"BrokenSessionsAndOutdated", {kWrappedOld, kB},
     {{kWrappedOld.settings, {Part::Limits, Part::Sessions}}, {kB.settings, {Part::Sessions}}}, {},
     {{Notice::Kind::Broken, {}, {kB}, false, true}, {Notice::Kind::Outdated, {}, {kWrappedOld}, false, false}}},
};

class Notices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(Notices, FollowTheRules)
{
    const NoticeCase &c = GetParam();
    // The static form takes places, record and dismissals as arguments, so the rules are checked
    // without files or stored defaults.
    EXPECT_EQ(ClaudeCodeWatch::notices(c.places, c.connected, c.dismissed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Notices, ::testing::ValuesIn(noticeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The member order matters: home and defaults must exist before the watch and the setup that are
// built from them. The separate setup changes the same home behind the watch's back, so the watch
// learns of it only by a refresh.
struct Watched {
    test::TempHome home;
    FakeUserDefaults defaults;
    ClaudeCodeWatch watch{defaults, ClaudeCodeWatch::defaultMakeSetup(home.path())};
    ClaudeCodeSetup setup{home.path(), ClaudeCodeSetup::findJQ()};

    // A missing key and a stored empty string both come back as an empty string.
    QString stored(const QString &key) const { return defaults.string(key).value_or(QString()); }
};

TEST(ClaudeCodeWatch, StartsEmptyAndRecordsWhatTheFilesShow)
{
    Watched w;
    EXPECT_TRUE(w.watch.hasJQ());
    EXPECT_TRUE(w.watch.places().isEmpty());
    w.home.write(".claude/settings.json", "{}");
    w.home.write(".claude-b/settings.json", "{}");
    // The second account is connected with sessions only, directly through the setup. The watch
    // had no part in it and must find the connection in the files.
    ASSERT_TRUE(w.setup.install(7272, "tok", true).ok());
    w.setup.connect(w.setup.places()[1], false, true);

    // The spies are created before the first refresh, so the single signal counted below is the
    // one from that refresh.
    QSignalSpy placesSpy(&w.watch, &ClaudeCodeWatch::placesChanged);
    QSignalSpy noticesSpy(&w.watch, &ClaudeCodeWatch::noticesChanged);
    w.watch.refresh();
    EXPECT_EQ(w.watch.places().size(), 2);
    EXPECT_EQ(w.stored(ClaudeCodeWatch::kConnectedKey),
              "{\"" + w.home.file(".claude-b/settings.json") + "\":[\"sessions\"]}");
    // Because .claude-b is connected, the other folder is reported as a new account and no longer
    // as a first find.
    ASSERT_EQ(w.watch.notices().size(), 1);
    EXPECT_EQ(w.watch.notices()[0].id(), "new:" + w.home.file(".claude/settings.json"));
    w.watch.refresh();
    EXPECT_EQ(placesSpy.count(), 1) << "no change, no signal";
    EXPECT_EQ(noticesSpy.count(), 1);

    // Dismissing the new account keeps it quiet.
    w.watch.dismiss(w.watch.notices()[0].id());
    EXPECT_TRUE(w.watch.notices().isEmpty());
    // The notice is identified by the path of its settings file, but what gets stored is the
    // folder name.
    EXPECT_EQ(w.stored(ClaudeCodeWatch::kDismissedKey), "[\".claude\"]");

    // The hooks disappear: the connection broke; turning that down forgets it.
    w.home.write(".claude-b/settings.json", "{}");
    w.watch.refresh();
    // The record still says "sessions" while the file no longer has the hooks; that difference
    // makes the notice. The dismissed .claude adds none.
    ASSERT_EQ(w.watch.notices().size(), 1);
    EXPECT_EQ(w.watch.notices()[0].kind, Notice::Kind::Broken);
    // Both stores have to change. Dropping only the record would turn .claude-b into an account
    // nobody has connected, and a notice would return for it; adding its folder to the dismissed
    // ones prevents that.
    w.watch.dismiss(w.watch.notices()[0]);
    EXPECT_EQ(w.stored(ClaudeCodeWatch::kConnectedKey), "{}");
    EXPECT_EQ(w.stored(ClaudeCodeWatch::kDismissedKey), "[\".claude\",\".claude-b\"]");
    EXPECT_TRUE(w.watch.notices().isEmpty());
}

TEST(ClaudeCodeWatch, ReadsOddStoredValuesAsEmpty)
{
    Watched w;
    // A wrong type leaves no entries, even when a valid part stands beside it, as in ["limits",3].
    // An unknown word is milder: "other" is dropped and "/a" keeps its sessions. An empty list
    // still makes an entry, hence 2 for the last text.
    const std::pair<const char *, size_t> cases[] = {
        {"not json", 0}, {"[]", 0}, {R"({"/a":"limits"})", 0}, {R"({"/a":["limits",3]})", 0},
        {R"({"/a":["sessions","other"],"/b":[]})", 2},
    };
    for (const auto &[text, entries] : cases) {
        w.defaults.setString(ClaudeCodeWatch::kConnectedKey, QString::fromUtf8(text));
        EXPECT_EQ(w.watch.connected().size(), entries) << text;
    }
    // This reads the last text of the table, which is still stored after the loop, so that case
    // has to stay last.
    EXPECT_EQ(w.watch.connected().at("/a"), ClaudeCodeWatch::Parts{Part::Sessions});
    // The dismissed list is read more leniently than the parts: the 3 is skipped and its
    // neighbours are kept.
    w.defaults.setString(ClaudeCodeWatch::kDismissedKey, R"(["b", 3, "a"])");
    EXPECT_EQ(w.watch.dismissed(), (std::set<QString>{"a", "b"}));
}

TEST(ClaudeCodeWatch, KeepsItsListsInTheUsersDefaultsFile)
{
    test::TempHome home;
    const QString file = home.file("Brimtile.conf");
    // Commas, spaces and quotes are characters a settings file may use for its own syntax, so they
    // show whether values are escaped properly. The entry without parts must come back as an
    // entry, not vanish.
    const ClaudeCodeWatch::Connected connected = {{"/h/a, b/settings.json", {Part::Limits, Part::Sessions}},
                                                  {"/h/c/settings.json", {}}};
    const std::set<QString> dismissed = {".claude", ".claude-a,b", ".claude \"q\""};
    {
        SettingsUserDefaults defaults(file);
        ClaudeCodeWatch watch(defaults, ClaudeCodeWatch::defaultMakeSetup(home.path()));
        watch.storeConnected(connected);
        watch.storeDismissed(dismissed);
    }
    // The inner block has ended the first defaults and watch, so this second pair starts without
    // the objects that did the writing.
    SettingsUserDefaults defaults(file);
    ClaudeCodeWatch watch(defaults, ClaudeCodeWatch::defaultMakeSetup(home.path()));
    EXPECT_EQ(watch.connected(), connected);
    EXPECT_EQ(watch.dismissed(), dismissed);
}

TEST(ClaudeCodeWatch, DisconnectedForgetsPartsAndDismissesEveryFolder)
{
    Watched w;
    w.home.write(".claude/settings.json", "{}");
    // A file whose top level is an array still makes its folder a known place, and disconnecting
    // dismisses it with the rest.
    w.home.write(".claude-z/settings.json", "[]");
    w.defaults.setString(ClaudeCodeWatch::kConnectedKey, R"({"/gone":["limits"]})");
    w.watch.refresh();
    EXPECT_EQ(w.stored(ClaudeCodeWatch::kConnectedKey), "{}") << "entries of vanished places are dropped";
    ASSERT_EQ(w.watch.notices().size(), 1);
    w.watch.disconnected();
    EXPECT_EQ(w.stored(ClaudeCodeWatch::kDismissedKey), "[\".claude\",\".claude-z\"]");
    EXPECT_TRUE(w.watch.notices().isEmpty());
}

TEST(ClaudeCodeWatch, NamesPlacesAndCountsAccounts)
{
    // The joining word and the plural are expected in Portuguese, so the locale is pinned. The
    // setting is process-wide and stays in force for tests that run later in the same process.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(placeName({"a", "b", "c"}), "~/a, ~/b e ~/c");
    EXPECT_EQ(placeName({"a", "b"}), "~/a e ~/b");
    EXPECT_EQ(placeName({}), "");
    EXPECT_EQ(accountCountText({"a"}), "1 conta");
    // Zero takes the plural form; only a single account gets "conta".
    EXPECT_EQ(accountCountText({}), "0 contas");
    EXPECT_EQ(accountCountText({"a", "b"}), "2 contas");
}

TEST(ClaudeCodeNotices, UpdateActionReportsEachProblem)
{
    Watched w;
    const QByteArray old = R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"curl -K ~/.config/brimtile/feed.curl"}]}]}})";
    w.home.write(".claude/settings.json", old);
    std::optional<QString> jq;
    // The factory captures jq by reference and builds a new setup on each call, so assigning jq
    // below changes what the next update finds.
    ClaudeCodeNotices notices(w.watch, [&] { return ClaudeCodeSetup(w.home.path(), jq); });
    notices.updateConnection();
    EXPECT_EQ(notices.problem(), claudeText("Falta o jq: instale com brew install jq, no app Terminal, e volte aqui."));
    jq = ClaudeCodeSetup::findJQ();
    notices.updateConnection();
    // With jq found, the next obstacle is that no scripts are installed yet. That is answered by
    // asking for a new connection, and the earlier problem text is cleared.
    EXPECT_TRUE(notices.needsConnecting());
    EXPECT_EQ(notices.problem(), "");
    ASSERT_EQ(notices.shown().size(), 1);
    // The request repeats what the old settings held: a hook, so sessions, but no wrapped status
    // line, so no limits.
    EXPECT_EQ(notices.request(notices.shown()[0]).sessions, true);
    EXPECT_EQ(notices.request(notices.shown()[0]).limits, false);
    EXPECT_EQ(notices.title(notices.shown()[0]), claudeText("Atualizar a conexão"));
    EXPECT_EQ(notices.actionText(notices.shown()[0]), claudeText("Conectar de novo…"));
    EXPECT_TRUE(notices.isActionEnabled(notices.shown()[0]));
    EXPECT_EQ(notices.requestFor("outdated").onlyList(), QStringList{w.home.file(".claude/settings.json")});

    // The install supplies what the second attempt lacked, so the same action now updates the
    // hooks by itself.
    ASSERT_TRUE(w.setup.install(7272, "tok", false).ok());
    notices.updateConnection();
    EXPECT_EQ(notices.problem(), "");
    EXPECT_TRUE(notices.shown().isEmpty()) << "the watch was refreshed";
}

TEST(ClaudeConnectSheet, ChoosesReadablePlacesAndDismissesTheUntickedOnes)
{
    Watched w;
    FakeClock clock;
    FeedStore feeds(std::nullopt, clock);
    w.home.write(".claude/settings.json", "{}");
    w.home.write(".claude-b/settings.json", "{}");
    w.home.write(".claude-x/settings.json", "nope");
    // An empty port stands for a server that is not listening. The sheet gets a function, so it
    // sees the value assigned later.
    std::optional<quint16> port;
    ClaudeConnectRequest request;
    request.only = QSet<QString>{w.home.file(".claude-b/settings.json")};
    ClaudeConnectSheet sheet(feeds, [&] { return port; }, request, w.watch, w.watch.makeSetup());
    sheet.load();
    EXPECT_EQ(sheet.chosen(), QSet<QString>{w.home.file(".claude-b/settings.json")});
    EXPECT_EQ(sheet.planLines(sheet.places()[2]),
              QStringList{claudeText("O settings.json não é um JSON que o Brimtile entenda: fica como está.")});
    w.home.write(".claude-new/settings.json", "{}");
    sheet.load();
    EXPECT_EQ(sheet.chosen().size(), 1) << "with `only`, new places are not ticked";
    sheet.choose(w.home.file(".claude-x/settings.json"), true);
    EXPECT_EQ(sheet.chosen().size(), 1) << "unreadable places cannot be ticked";

    EXPECT_FALSE(sheet.canConnect()) << "the server does not listen";
    sheet.connectChosen();
    // Without a port the attempt must stop before a token is made, or a pending hash would be left
    // behind.
    EXPECT_FALSE(feeds.pendingHash());
    port = 7272;
    ASSERT_TRUE(sheet.canConnect());
    sheet.connectChosen();
    ASSERT_TRUE(sheet.isDone()) << sheet.problem().toStdString();
    EXPECT_EQ(sheet.outcomes()->size(), 1);
    EXPECT_TRUE(feeds.pendingHash());
    EXPECT_EQ(feeds.commandPort(), std::optional<quint16>(7272));
    // The readable places left unticked are dismissed; the unreadable .claude-x, which could not
    // be ticked, is not.
    EXPECT_EQ(w.watch.dismissed(), (std::set<QString>{".claude", ".claude-new"}));

    // The next launch writes the files again with the port it runs on.
    const auto token = w.setup.token();
    ASSERT_TRUE(token);
    EXPECT_TRUE(reinstallWithPort(w.setup, 7300));
    // Only the port changes; the token written before is kept, so the store's hash still matches
    // it.
    EXPECT_EQ(w.home.read(".config/brimtile/feed.curl"), feedCurlConfig(7300, *token).toUtf8());
    QFile::remove(w.setup.file("feed.curl"));
    // With feed.curl gone there is no connection to renew, and the call must not create one.
    EXPECT_FALSE(reinstallWithPort(w.setup, 7301));
    EXPECT_FALSE(w.home.exists(".config/brimtile/feed.curl"));
}

TEST(ClaudeConnectSheet, FailedInstallKeepsChoosing)
{
    Watched w;
    FakeClock clock;
    FeedStore feeds(std::nullopt, clock);
    w.home.write(".claude/settings.json", "{}");
    // The third argument names a filter file that does not exist. With jq and the port in order,
    // that alone makes the install fail.
    ClaudeConnectSheet sheet(feeds, [] { return std::optional<quint16>(7272); }, ClaudeConnectRequest{}, w.watch,
                             [&] { return ClaudeCodeSetup(w.home.path(), ClaudeCodeSetup::findJQ(), w.home.file("none.jq")); });
    sheet.load();
    sheet.connectChosen();
    EXPECT_FALSE(sheet.isDone());
    EXPECT_EQ(sheet.problem(), ClaudeConnectSheet::installFailedText());
    EXPECT_TRUE(feeds.pendingHash()) << "the new pending hash stays";
    // The settings are edited only after a successful install, so here they are untouched.
    EXPECT_EQ(*w.home.json(".claude/settings.json"), Json::object());
}

} // namespace
