// The whole road: the connect model installs the scripts and edits the
// settings in a temporary home, the installed wrapper and hook run under the
// real sh with the real jq and curl, and their posts reach the feed store
// through the real listener and router on loopback.

#include <gtest/gtest.h>

#include <QProcess>

#include "claude/claudecodescripts.h"
#include "claude/claudecodesetup.h"
#include "claude/claudecodewatch.h"
#include "claude/claudeconnectsheet.h"
#include "claudetesting.h"
#include "feeds/feedstore.h"
#include "base/clock.h"
#include "platform/fake/fakeuserdefaults.h"
#include "pairing/computeridentity.h"
#include "http/httprequest.h"
#include "http/httpresponse.h"
#include "http/localnetwork.h"
#include "api/router.h"
#include "http/server.h"
#include "base/tokens.h"

using namespace brimtile;
using namespace std::chrono_literals;
using Change = ClaudeCodeSetup::Change;

namespace {

// Parses without exceptions: bad input gives a discarded value. Comparing parsed objects ignores
// spacing and key order, which a rewritten settings file need not preserve.
nlohmann::json plainJson(const QByteArray &bytes)
{
    return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Returns the HTTP status of one post, or 0 when no answer came, since curl then prints 000. It
// sends with a token chosen by the test, where the installed scripts use the one on disk.
int postWithToken(quint16 port, const QString &token, const QByteArray &body)
{
    QProcess curl;
    curl.start("/usr/bin/curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", "-H",
                                 "Authorization: Bearer " + token, "-H", "Content-Type: application/json",
                                 "--data-binary", "@-", QStringLiteral("http://127.0.0.1:%1/api/v1/feed").arg(port)});
    curl.write(body);
    // curl reads the body from its input until the end, so without this it would wait for more and
    // never send.
    curl.closeWriteChannel();
    // The process state only advances while events are handled, so this waits with the event loop
    // running. The 10 seconds leave room for curl's own limit of 5.
    test::waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 10s);
    return curl.readAllStandardOutput().toInt();
}

// The app's side of the road on one desk: server, router and store, next to the watch and setup
// over the same temporary home. The parts hold references and pointers to members declared above
// them, so the order of the members matters.
struct Desk {
    SystemClock realClock;
    test::TempHome home;
    FeedStore feeds{std::nullopt, realClock};
    Server server{[] {
                      Server::Options options;
                      // Port 0 lets the system pick a free port, so runs side by side do not
                      // collide. The port in use is then read from the server's status.
                      options.firstPort = 0;
                      options.lastPort = 0;
                      options.address = QHostAddress::LocalHost;
                      return options;
                  }(),
                  realClock, nullptr};
    FakeUserDefaults defaults;
    ClaudeCodeWatch watch{defaults, ClaudeCodeWatch::defaultMakeSetup(home.path())};
    ClaudeCodeSetup setup{home.path(), ClaudeCodeSetup::findJQ()};

    Router router{[this] {
        Router::Parts parts{ComputerIdentity(QStringLiteral("TEST"), QStringLiteral("Test"), std::nullopt)};
        parts.feeds = &feeds;
        return parts;
    }()};

    // The responder captures this, so a Desk has to stay where it was built.
    Desk()
    {
        server.setResponder([this](const HTTPRequest &request, const QHostAddress &peer, HTTPConnection::Reply reply) {
            router.handle(request, LocalNetwork::Host::fromAddress(peer), std::move(reply));
        });
        server.start();
    }

    std::optional<quint16> port() const
    {
        return server.status().isRunning() ? std::optional<quint16>(server.status().port) : std::nullopt;
    }

    // Gives null until the first post of that account arrives, which is what the waits below look
    // for. The tests ask again after each wait and do not carry the pointer over later posts.
    const FeedSource *source(const QString &id) const
    {
        for (const FeedSource &s : feeds.sources()) {
            if (s.id == id)
                return &s;
        }
        return nullptr;
    }

    // Reads the command out of the settings file each time, so it gives the wrapper while
    // connected and the user's own command after disconnecting.
    QString statusLineCommand(const QString &folder) const
    {
        return QString::fromStdString(home.json(folder + "/settings.json").value()["statusLine"]["command"].get<std::string>());
    }
};

// One long story whose steps build on each other: connect, post limits, post a session, change the
// token, disconnect. Each step relies on the tokens and files the one before left, so they cannot
// be reordered.
TEST(ClaudeCodeRoad, ConnectPostRotateAndDisconnect)
{
    ASSERT_TRUE(ClaudeCodeSetup::findJQ());
    Desk d;
    ASSERT_TRUE(test::waitUntil([&] { return d.port().has_value(); }));
    const quint16 port = *d.port();

    // The default folder without settings, a second account with the
    // user's own status line, and a settings file the app does not understand.
    d.home.write("bin/line.sh", "#!/bin/sh\ninput=$(cat)\nprintf 'MINE %s' \"$(printf '%s' \"$input\" | jq -r .model.display_name)\"\n");
    // The padding and theme keys have nothing to do with the connection; they are there to show
    // that disconnecting brings them back.
    const QByteArray own = R"({"statusLine":{"type":"command","command":"sh ~/bin/line.sh","padding":0},"theme":"dark"})";
    // A folder without a settings file is still a place that can be connected.
    d.home.mkdir(".claude");
    d.home.write(".claude-work/settings.json", own);
    const QByteArray damaged = "{\"statusLine\": {";
    d.home.write(".claude-zz/settings.json", damaged);

    d.watch.refresh();
    ASSERT_EQ(d.watch.notices().size(), 1);
    EXPECT_EQ(d.watch.notices().first().kind, ClaudeCodeWatch::Notice::Kind::Found);

    ClaudeConnectSheet sheet(d.feeds, [&] { return d.port(); }, ClaudeConnectRequest{}, d.watch,
                             d.watch.makeSetup());
    sheet.load();
    ASSERT_EQ(sheet.places().size(), 3);
    EXPECT_EQ(sheet.chosen().size(), 2) << "the damaged place cannot be chosen";
    ASSERT_TRUE(sheet.canConnect());
    sheet.connectChosen();
    ASSERT_TRUE(sheet.isDone()) << sheet.problem().toStdString();
    // The default folder also reports a wrapped status line although it had none to wrap. The
    // damaged place has no outcome at all, because it was never chosen.
    const QList<ClaudeCodeSetup::Outcome> expected = {
        {d.home.file(".claude/settings.json"), {Change::StatuslineWrapped, Change::HooksAdded}},
        {d.home.file(".claude-work/settings.json"), {Change::StatuslineWrapped, Change::HooksAdded}},
    };
    EXPECT_EQ(*sheet.outcomes(), expected);
    EXPECT_EQ(d.home.read(".claude-zz/settings.json"), damaged);
    ASSERT_TRUE(d.feeds.pendingHash());
    const auto token = d.setup.token();
    ASSERT_TRUE(token);
    // The store keeps only the hash; the token itself is in the installed files. It stays pending
    // until a post uses it.
    EXPECT_EQ(*d.feeds.pendingHash(), sha256Hex(*token));

    // Claude Code runs the wrapped status line: the user sees their own line
    // and the limits reach the store.
    const QStringList workEnv = d.home.env() << "CLAUDE_CONFIG_DIR=" + d.home.file(".claude-work");
    const auto line = test::runShell(d.statusLineCommand(".claude-work"), test::fixture("statusline-later.json"), workEnv);
    // The user's script takes the model name from its input with jq. This output therefore shows
    // both that the wrapper hands the input on and that it passes the script's output through
    // unchanged.
    EXPECT_EQ(line.out, "MINE Opus");
    ASSERT_TRUE(test::waitUntil([&] { return d.source("work") != nullptr; }, 5s));
    const FeedSource *work = d.source("work");
    ASSERT_EQ(work->items.size(), 3);
    EXPECT_EQ(work->items[0].id, "5h");
    EXPECT_EQ(work->items[0].value, 61.5);
    // Without the folder variable added, the post belongs to the default account, "principal".
    const auto plain = test::runShell(d.statusLineCommand(".claude"), test::fixture("statusline-first.json"), d.home.env());
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "") << "no status line of the user's: nothing shown";
    // Its copy is sent in the background: wait for it, so that it cannot
    // carry the next token below.
    ASSERT_TRUE(test::waitUntil([&] { return d.source("principal") && !d.source("principal")->items.isEmpty(); }, 5s));
    EXPECT_EQ(d.feeds.tokenHash(), sha256Hex(*token)) << "the first post promotes the pending token";
    EXPECT_FALSE(d.feeds.pendingHash());

    // A hook of the default account: its session arrives, waiting.
    const Json hooks = d.home.json(".claude/settings.json").value()["hooks"];
    const QString hookCommand = QString::fromStdString(hooks["Notification"][0]["hooks"][0]["command"].get<std::string>());
    test::runShell(hookCommand, test::fixture("hook-notification.json"), d.home.env());
    // The source exists already from the status line, so waiting for it alone would return at
    // once; the activity is what the hook adds.
    ASSERT_TRUE(test::waitUntil([&] { return d.source("principal") && d.source("principal")->activity; }, 5s));
    EXPECT_EQ(d.source("principal")->activity->first().state, "waiting");
    EXPECT_EQ(d.source("principal")->activity->first().label, "proj");

    // A new token: the old one stays valid until the new one is used.
    ASSERT_TRUE(changeFeedToken(d.feeds, port, d.setup));
    const auto newToken = d.setup.token();
    ASSERT_TRUE(newToken && *newToken != *token);
    const QByteArray ping = R"({"source":"principal","group":{"id":"claude-code","title":"Claude Code","icon":"smart_toy"},"items":[]})";
    // A post with the old token is accepted and leaves the new one pending, so sessions still
    // running with the old token lose nothing.
    EXPECT_EQ(postWithToken(port, *token, ping), 204);
    // The same command string as before now sends the new token, because the installed files are
    // read when the hook runs. This post promotes the new token.
    test::runShell(hookCommand, test::fixture("hook-stop.json"), d.home.env());
    ASSERT_TRUE(test::waitUntil([&] { return d.source("principal")->activity->last().state == "done"; }, 5s));
    EXPECT_EQ(d.feeds.tokenHash(), sha256Hex(*newToken));
    // The very post that gave 204 above is refused once the new token has been used.
    EXPECT_EQ(postWithToken(port, *token, ping), 401);
    EXPECT_FALSE(changeFeedToken(d.feeds, std::nullopt, d.setup)) << "nothing happens while the server is down";

    // Disconnect: the user's settings and status line come back.
    disconnectClaudeCode(d.setup, d.feeds, d.watch);
    // These settings are compared as JSON, while the damaged file below is compared byte for byte
    // because it must never have been written.
    EXPECT_EQ(plainJson(d.home.read(".claude-work/settings.json")), plainJson(own));
    // The settings file created by connecting is not deleted; it is left as an empty object.
    EXPECT_EQ(*d.home.json(".claude/settings.json"), Json::object());
    EXPECT_EQ(d.home.read(".claude-zz/settings.json"), damaged);
    EXPECT_FALSE(d.home.exists(".config/brimtile"));
    EXPECT_TRUE(d.feeds.sources().isEmpty());
    EXPECT_FALSE(d.feeds.tokenHash());
    EXPECT_TRUE(d.watch.notices().isEmpty()) << "every folder is dismissed";
    // The installed scripts are gone by now, so this output can only come from the user's own
    // command, run directly.
    const auto after = test::runShell(d.statusLineCommand(".claude-work"), test::fixture("statusline-later.json"), workEnv);
    EXPECT_EQ(after.out, "MINE Opus");
}

} // namespace
