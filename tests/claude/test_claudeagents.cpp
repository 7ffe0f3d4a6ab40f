// The agents poller: its pure merge, and whole polls against a fake `claude`
// that prints prepared listings, in a temporary home.

#include <gtest/gtest.h>

#include <csignal>

#include <QElapsedTimer>

#include "claude/claudeagents.h"
#include "claudetesting.h"
#include "feeds/feedstore.h"
#include "platform/fake/fakeclock.h"

using namespace brimtile;
using namespace std::chrono_literals;
using Session = ClaudeAgents::Session;
using SessionStatus = Session::Status;

namespace {

// An empty previous means that the session had no state yet; an empty expected means that state()
// gives no answer.
struct StateCase {
    SessionStatus status;
    std::optional<QString> previous;
    std::optional<QString> expected;
};

TEST(ClaudeAgents, MapsListedStatuses)
{
    // Only idle looks at the previous state: after working or waiting it means done, otherwise
    // done stays done and everything else is idle. An unknown status gives nothing, so it cannot
    // overwrite a state.
    const StateCase cases[] = {
        {SessionStatus::busy, QStringLiteral("done"), QStringLiteral("working")},
        {SessionStatus::busy, std::nullopt, QStringLiteral("working")},
        {SessionStatus::waiting, QStringLiteral("idle"), QStringLiteral("waiting")},
        {SessionStatus::idle, QStringLiteral("working"), QStringLiteral("done")},
        {SessionStatus::idle, QStringLiteral("waiting"), QStringLiteral("done")},
        {SessionStatus::idle, QStringLiteral("idle"), QStringLiteral("idle")},
        {SessionStatus::idle, QStringLiteral("done"), QStringLiteral("done")},
        {SessionStatus::idle, std::nullopt, QStringLiteral("idle")},
        {SessionStatus::other, QStringLiteral("working"), std::nullopt},
    };
    for (const StateCase &c : cases)
        EXPECT_EQ(ClaudeAgents::state(c.status, c.previous), c.expected)
            << int(c.status) << " " << c.previous.value_or("none").toStdString();
    // The label is the last folder name, with a trailing slash ignored; the root and an empty path
    // have none.
    EXPECT_EQ(ClaudeAgents::folderLabel("/x/deck/"), QStringLiteral("deck"));
    EXPECT_EQ(ClaudeAgents::folderLabel("/"), std::nullopt);
    EXPECT_EQ(ClaudeAgents::folderLabel(""), std::nullopt);
}

TEST(ClaudeAgents, DecodesOnlyWellFormedListings)
{
    // The number is the count of sessions, or -1 when the listing is refused. One bad entry
    // refuses the whole listing, so a half-understood one cannot make sessions look gone. A null
    // kind or cwd counts as absent, but a kind of the wrong type is an error.
    const std::pair<const char *, int> cases[] = {
        {R"([{"sessionId":"a","status":"busy","kind":"interactive","cwd":"/p","pid":3}])", 1},
        {R"([{"sessionId":"a","status":"idle","kind":null,"cwd":null}])", 1},
        {R"([])", 0},
        {R"([{"sessionId":"a","status":"busy","kind":3}])", -1},
        {R"([{"sessionId":"a"}])", -1},
        {R"([{"sessionId":"a","status":"busy"},7])", -1},
        {R"({"sessionId":"a","status":"busy"})", -1},
        {"not json", -1},
    };
    for (const auto &[text, count] : cases) {
        const auto sessions = ClaudeAgents::decodeSessions(text);
        EXPECT_EQ(sessions ? int(sessions->size()) : -1, count) << text;
    }
}

// The ttl is in seconds from receivedAt: with 900, an activity received 901 seconds ago has
// expired.
FeedActivity activity(const QString &id, const QString &state, const QDateTime &received, double ttl = 900)
{
    FeedActivity a;
    a.id = id;
    a.state = state;
    a.ttl = ttl;
    a.receivedAt = received;
    return a;
}

Session listed(const QString &id, SessionStatus status, std::optional<QString> kind = std::nullopt,
               std::optional<QString> cwd = std::nullopt)
{
    Session s;
    s.sessionId = id;
    s.status = status;
    s.kind = std::move(kind);
    s.cwd = std::move(cwd);
    return s;
}

// One call of merge: what the feed holds, what was listed and the misses so far go in; corrections
// and the new misses come out.
struct MergeCase {
    const char *name;
    QList<FeedActivity> activities; // received relative to kNow
    QList<Session> sessions;
    // Keyed by account and session, as in acc|a. The value is the number of polls in a row that
    // did not list the session.
    std::map<QString, int> misses;
    // Each holds id, state, label and ttl in seconds. The lists are compared in order.
    QList<FeedStore::Correction> corrections;
    std::map<QString, int> newMisses;
};

// A fixed time makes the ages exact, so that the limits can be tested to the second.
const QDateTime kNow(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
const QString kInteractive = QStringLiteral("interactive");

// The ttl follows the state: 900 for working, 3600 for done and idle, 14400 for waiting and 0 for
// ended. An activity counts as missing from an age of 20 seconds; at 19 a count it already had is
// dropped. The second miss ends it, and acc|gone goes because no activity has that id. For a known
// session the first listing wins, so a stays working, while an unknown one gets a correction per
// listing, as n1 does. An ended session is not revived, and a background one is not added.
const MergeCase mergeCases[] = {
    {"ListedSessionsAreCorrectedEvenWithoutChange",
     {activity("a", "done", kNow.addSecs(-5)), activity("b", "working", kNow.addSecs(-5)), activity("c", "idle", kNow.addSecs(-5))},
     {listed("a", SessionStatus::busy), listed("b", SessionStatus::idle), listed("c", SessionStatus::idle), listed("a", SessionStatus::idle)},
     {},
     {{"a", "working", std::nullopt, 900}, {"b", "done", std::nullopt, 3600}, {"c", "idle", std::nullopt, 3600}},
     {}},
    {"FirstMissIsCounted",
     {activity("a", "working", kNow.addSecs(-20))},
     {},
     {},
     {},
     {{"acc|a", 1}}},
    {"SecondMissEnds",
     {activity("a", "working", kNow.addSecs(-60))},
     {},
     {{"acc|a", 1}, {"acc|gone", 1}},
     {{"a", "ended", std::nullopt, 0}},
     {}},
    {"YoungSessionsAreNotCounted",
     {activity("a", "working", kNow.addSecs(-19))},
     {listed("x", SessionStatus::busy)},
     {{"acc|a", 1}},
     {},
     {}},
    {"EndedAndExpiredAreLeftAlone",
     {activity("a", "ended", kNow.addSecs(-30), 60), activity("b", "working", kNow.addSecs(-901))},
     {listed("b", SessionStatus::busy)},
     {},
     {},
     {}},
    {"NewInteractiveSessionsAreAdded",
     {activity("known", "ended", kNow.addSecs(-30), 60)},
     {listed("n1", SessionStatus::waiting, kInteractive, "/home/ana/deck/"), listed("n2", SessionStatus::idle, kInteractive, "/"),
      listed("bg", SessionStatus::busy, "background", "/x"), listed("known", SessionStatus::busy, kInteractive, "/x"),
      listed("n1", SessionStatus::busy, kInteractive, "")},
     {},
     {{"n1", "waiting", "deck", 14400}, {"n2", "idle", std::nullopt, 3600}, {"n1", "working", std::nullopt, 900}},
     {}},
};

// Each row of the table runs as a test of its own.
class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, GivesCorrectionsAndMisses)
{
    const MergeCase &c = GetParam();
    // The first argument is the account, which becomes the first half of the keys in misses.
    const auto result = ClaudeAgents::merge("acc", c.activities, c.sessions, c.misses, kNow);
    EXPECT_EQ(result.corrections, c.corrections);
    EXPECT_EQ(result.misses, c.newMisses);
}

// The row's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, Merge, ::testing::ValuesIn(mergeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Whole polls ----

// A home with configuration folders, a feed store and a fake `claude` that
// prints listing-<folder>.json ("listing-unset.json" without
// CLAUDE_CONFIG_DIR) and logs every run.
struct Poll {
    // The order of the members matters: feeds is built from clock, and agents, made from both, is
    // declared after them and therefore destroyed first.
    test::TempHome home;
    FakeClock clock;
    FeedStore feeds{std::nullopt, clock};
    ClaudeAgents::Options options;
    std::unique_ptr<ClaudeAgents> agents;
    // Read through the callback on every question, so a test can switch it between two polls.
    bool watched = true;

    // Takes the configuration folders to create and, if wanted, another script body for the fake
    // program; the shebang line and H are put in front of either.
    explicit Poll(const QStringList &folders, const QString &claudeBody = {})
    {
        for (const QString &folder : folders)
            home.write(folder + "/settings.json", "{}");
        const QString body = !claudeBody.isEmpty() ? claudeBody : QStringLiteral(R"(
[ "$1 $2" = "agents --json" ] || exit 2
d="${CLAUDE_CONFIG_DIR-unset}"
echo "$d" >> "$H/runs.log"
cat "$H/listing-${d##*/}.json"
)");
        // The home path is written into the script itself, so that it does not depend on the
        // environment the poller gives it.
        home.write(".local/bin/claude", ("#!/bin/sh\nH='" + home.path() + "'\n" + body).toUtf8(), test::kExecutable);
        options.timeout = 2000ms;
        agents = std::make_unique<ClaudeAgents>(feeds, home.path(), clock, Environment::inherited(), options);
        agents->setIsWatched([this] { return watched; });
    }

    void post(const QString &source, const QString &id, const QString &state)
    {
        const QByteArray body = QStringLiteral(R"({"source":"%1","group":{"id":"claude-code","title":"Claude Code"},"items":[],"activity":{"id":"%2","state":"%3","ttl":900}})")
                                    .arg(source, id, state).toUtf8();
        // A failed ASSERT here leaves only this helper; the test goes on and fails at its next
        // check.
        ASSERT_EQ(feeds.apply(body), FeedStore::PostResult::Accepted);
    }

    void listing(const QString &name, const QByteArray &json) { home.write("listing-" + name + ".json", json); }

    // The tick only starts the poll; the programs run while waitUntil handles events. When there
    // is nothing to ask, isPolling is false right away and this returns with no run logged.
    void poll()
    {
        agents->tick();
        ASSERT_TRUE(test::waitUntil([&] { return !agents->isPolling(); }, 10s));
    }

    // Gives an empty string when the source or the session is not in the feed.
    QString stateOf(const QString &source, const QString &id) const
    {
        for (const FeedSource &s : feeds.sources()) {
            if (s.id != source || !s.activity)
                continue;
            for (const FeedActivity &a : *s.activity) {
                if (a.id == id)
                    return a.state;
            }
        }
        return {};
    }

    // One entry per run, holding the CLAUDE_CONFIG_DIR which that run saw, or "unset".
    QStringList runs() const { return QString::fromUtf8(home.read("runs.log")).split('\n', Qt::SkipEmptyParts); }
};

TEST(ClaudeAgentsPoll, GoneSessionsEndAfterTwoPolls)
{
    // Set in the test's own process, so that a poller passing its environment on unchanged would
    // be found out by the log.
    qputenv("CLAUDE_CONFIG_DIR", "/somewhere/else");
    Poll p({".claude"});
    p.post("principal", "s1", "working");
    p.post("principal", "s2", "working");
    p.listing("unset", R"([{"sessionId":"s2","status":"waiting","kind":"interactive","cwd":"/p"}])");
    // Makes both sessions 30 seconds old, past the 20 seconds below which a miss is not counted.
    p.clock.advance(30s);

    p.poll();
    EXPECT_EQ(p.runs(), QStringList{"unset"}) << "the default account never inherits CLAUDE_CONFIG_DIR";
    EXPECT_EQ(p.stateOf("principal", "s1"), "working") << "one miss only counts";
    EXPECT_EQ(p.stateOf("principal", "s2"), "waiting");
    EXPECT_EQ(p.agents->misses(), (std::map<QString, int>{{"principal|s1", 1}}));

    p.clock.advance(30s);
    p.poll();
    EXPECT_EQ(p.stateOf("principal", "s1"), "ended");
    // An ended session keeps no count.
    EXPECT_TRUE(p.agents->misses().empty());
    // The variable belongs to the whole process and would reach the tests that run after this one.
    qunsetenv("CLAUDE_CONFIG_DIR");
}

TEST(ClaudeAgentsPoll, NothingRunsWithoutAListeningDeckOrALiveSession)
{
    Poll p({".claude", ".claude-work"});
    p.listing("unset", "[]");
    p.listing(".claude-work", "[]");
    // The sessions of .claude are posted under the source principal, those of .claude-work under
    // work. Having only an ended session, .claude gives no reason for a run even while a deck
    // listens.
    p.post("principal", "s1", "ended");
    // Now a live session exists but nobody listens, so the first poll must run nothing.
    p.watched = false;
    p.post("work", "w1", "working");
    p.poll();
    EXPECT_TRUE(p.runs().isEmpty());
    p.watched = true;
    p.poll();
    EXPECT_EQ(p.runs(), QStringList{p.home.file(".claude-work")}) << "only the account with a live session";
}

TEST(ClaudeAgentsPoll, CollidingFoldersArePolledTogether)
{
    // The names differ only in case, and both folders belong to the source work. Judged alone,
    // each listing would lack the other folder's session and end it after two polls.
    Poll p({".claude-Work", ".claude-work"});
    p.post("work", "a", "working");
    p.post("work", "b", "working");
    p.listing(".claude-Work", R"([{"sessionId":"a","status":"busy"}])");
    p.listing(".claude-work", R"([{"sessionId":"b","status":"idle"}])");
    // Three rounds are one more than it takes to end a missing session; with two folders they make
    // six runs.
    for (int i = 0; i < 3; ++i) {
        p.clock.advance(30s);
        p.poll();
    }
    EXPECT_EQ(p.runs().size(), 6);
    EXPECT_EQ(p.stateOf("work", "a"), "working");
    EXPECT_EQ(p.stateOf("work", "b"), "done");
    EXPECT_TRUE(p.agents->misses().empty());
}

struct FailingCase {
    const char *name;
    // Shell lines that take the place of the default body, after the shebang line and H.
    const char *body;
};

// Every row has to be treated as no answer. ExitsWithError prints a valid empty listing, so only
// its exit code tells that it must not be believed. Hangs also leaves a background process and
// notes both process ids, which the test looks for afterwards.
const FailingCase failingCases[] = {
    {"Hangs", "echo $$ > \"$H/child.pid\"\nsleep 30 &\necho $! > \"$H/grandchild.pid\"\nwait\n"},
    {"ExitsWithError", "echo '[]'\nexit 1\n"},
    {"PrintsGarbage", "echo '{not json'\n"},
    {"PrintsTooMuch", "yes '[' | head -c 5000000\n"},
};

class ClaudeAgentsFailingChild : public ::testing::TestWithParam<FailingCase> {};

TEST_P(ClaudeAgentsFailingChild, SkipsTheAccountAndKeepsTheMisses)
{
    // The first poll uses the working script with an empty listing, which shows that s1 does get a
    // miss when a run succeeds.
    Poll p({".claude"});
    p.post("principal", "s1", "working");
    p.listing("unset", "[]");
    p.clock.advance(30s);
    p.poll();
    ASSERT_EQ(p.agents->misses().size(), 1u);

    p.home.write(".local/bin/claude", ("#!/bin/sh\nH='" + p.home.path() + "'\n" + GetParam().body).toUtf8(), test::kExecutable);
    // Short, so that the hanging script is given up quickly. Options are handed over at
    // construction, hence the new poller, which starts without misses.
    p.options.timeout = 300ms;
    p.agents = std::make_unique<ClaudeAgents>(p.feeds, p.home.path(), p.clock, Environment::inherited(), p.options);
    p.agents->setIsWatched([] { return true; });
    QElapsedTimer timer;
    timer.start();
    p.clock.advance(30s);
    p.poll();
    // Far less than the 30 seconds the script would sleep: the timeout must have ended the run.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(p.stateOf("principal", "s1"), "working");
    // By now s1 is old enough to be counted, so a failed run taken for an empty listing would
    // leave one miss here.
    EXPECT_TRUE(p.agents->misses().empty()) << "a fresh poller: nothing counted by a failed run";

    for (const char *file : {"child.pid", "grandchild.pid"}) {
        // Only the hanging script writes these files; the other rows have nothing to look for.
        if (!p.home.exists(file))
            continue;
        const pid_t pid = pid_t(p.home.read(file).trimmed().toInt());
        ASSERT_GT(pid, 0);
        // Signal 0 sends nothing and only asks whether the process exists.
        EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid, 0) != 0; }, 3s)) << file << " was ended";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClaudeAgentsFailingChild, ::testing::ValuesIn(failingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Whether the process is gone (or a zombie nobody has reaped yet).
bool isGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter follows the command name, which stands in parentheses and may hold spaces
    // or parentheses itself; hence the last one. In "12 (sleep) Z 1" the letter sits two
    // characters after it. An empty text means that the process went away between the two checks.
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) == "Z";
}

// Gives 0 as long as the file is missing or empty, which callers take as not written yet.
pid_t pidIn(const Poll &p, const QString &file)
{
    return pid_t(p.home.read(file).trimmed().toInt());
}

TEST(ClaudeAgentsPoll, WhatTheChildLeavesBehindIsEndedAfterThePoll)
{
    // The sleeping process sends its output to /dev/null, so it does not hold the poller's pipe
    // open and the run can end normally while it lives on.
    Poll p({".claude"}, QStringLiteral(R"(
sleep 30 >/dev/null 2>&1 &
echo $! > "$H/grandchild.pid"
echo '[{"sessionId":"s1","status":"busy"}]'
)"));
    p.post("principal", "s1", "idle");
    p.poll();
    EXPECT_EQ(p.stateOf("principal", "s1"), "working") << "the run itself succeeded";
    const pid_t grandchild = pidIn(p, "grandchild.pid");
    ASSERT_GT(grandchild, 0);
    // Checked for 3 seconds, well before the sleep of 30 would end by itself.
    EXPECT_TRUE(test::waitUntil([&] { return isGone(grandchild); }, 3s));
}

TEST(ClaudeAgentsPoll, EndingThePollerMidRunEndsTheChildAndItsGroup)
{
    Poll p({".claude"}, QStringLiteral(R"(
echo $$ > "$H/child.pid"
sleep 30 &
echo $! > "$H/grandchild.pid"
wait
)"));
    // Longer than the test lasts, so that destroying the poller, and not the timeout, is what ends
    // the run.
    p.options.timeout = 20s;
    p.agents = std::make_unique<ClaudeAgents>(p.feeds, p.home.path(), p.clock, Environment::inherited(), p.options);
    p.agents->setIsWatched([] { return true; });
    p.post("principal", "s1", "working");
    p.agents->tick();
    // The script writes this file last, so once it holds a number child.pid is there too and the
    // run is in full swing.
    ASSERT_TRUE(test::waitUntil([&] { return pidIn(p, "grandchild.pid") > 0; }, 5s));

    QElapsedTimer timer;
    timer.start();
    p.agents.reset();
    // The destructor must neither wait for the script nor sit out the 20 second timeout.
    EXPECT_LT(timer.elapsed(), 3000);
    for (const char *file : {"child.pid", "grandchild.pid"}) {
        const pid_t pid = pidIn(p, file);
        ASSERT_GT(pid, 0) << file;
        EXPECT_TRUE(test::waitUntil([&] { return isGone(pid); }, 3s)) << file << " was ended";
    }
}

TEST(ClaudeAgentsPoll, StartPollsOneIntervalLaterAndAgainAfterEachPoll)
{
    Poll p({".claude"});
    p.post("principal", "s1", "working");
    p.listing("unset", R"([{"sessionId":"s1","status":"busy"}])");
    p.agents->start();
    // start() itself runs nothing; the first poll is due at 30 seconds, so one second earlier the
    // log must be empty.
    p.clock.advance(29s);
    EXPECT_TRUE(p.runs().isEmpty());
    p.clock.advance(1s);
    // The poll must be over before the clock moves on, because the next interval counts from its
    // end.
    ASSERT_TRUE(test::waitUntil([&] { return !p.agents->isPolling() && p.runs().size() == 1; }));
    p.clock.advance(30s);
    ASSERT_TRUE(test::waitUntil([&] { return !p.agents->isPolling() && p.runs().size() == 2; }));
    // If this extra poll set up a schedule of its own beside the running one, the next 30 seconds
    // would bring two runs and the log would reach five.
    p.agents->tick(); // a poll between two scheduled ones
    ASSERT_TRUE(test::waitUntil([&] { return !p.agents->isPolling() && p.runs().size() == 3; }));
    p.clock.advance(30s);
    ASSERT_TRUE(test::waitUntil([&] { return !p.agents->isPolling(); }));
    // Gives a surplus poll time to write its line before the runs are counted.
    test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(p.runs().size(), 4) << "one poll per interval, never two";
}

} // namespace
