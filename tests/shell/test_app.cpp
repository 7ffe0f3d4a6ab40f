/*
 * Runs the app as a separate process and checks it from outside: by its HTTP answers through curl,
 * its log, its exit codes and the files it leaves. A test first seeds files and environment
 * through AppUnderTest, then starts the app, waits for log lines where work goes on after the
 * start, and stops it with a signal before reading what was stored. Variants of one behaviour are
 * tables of cases run by a parameterized test. Several tests start the program a second time on
 * the same folders, to check how it finds a running app or recovers from an earlier run.
 */
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSettings>
#include <QTcpServer>

#include "base/resources.h"
#include "pairing/pairing.h"
#include "base/tokens.h"
#include "shell/apptesting.h"
#include "support/silentsocket.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace brimtile::test;

namespace {

// Start of the log line for each time the main window is shown; the page's name follows it. Tests
// count it to tell a reopened window from the first one.
const QByteArray kShown = "showing the main window on";

// Stores only the token's hash, as the app expects to find it, and returns the token itself for
// the Authorization header. Call it before start(). The list of sources begins empty, so a source
// found later came from a test's post.
QString seedFeedToken(AppUnderTest &app)
{
    const QString token = randomToken(32);
    QDir().mkpath(app.dataFolder());
    Json feeds = Json::object();
    feeds["tokenHash"] = sha256Hex(token).toStdString();
    feeds["sources"] = Json::array();
    writeFile(app.dataFolder() + QStringLiteral("/feeds.json"), QByteArray::fromStdString(encodeJson(feeds)));
    return token;
}

// An installed Claude Code feed configuration that posts to a stale port;
// the token it carries.
QString seedFeedCurl(const QString &folder)
{
    QDir().mkpath(folder);
    const QString token = randomToken(32);
    writeFile(folder + QStringLiteral("/feed.curl"),
              QStringLiteral("url = \"http://127.0.0.1:1/api/v1/feed\"\nheader = \"Authorization: Bearer %1\"\n").arg(token).toUtf8());
    return token;
}

// Gives an empty string when the body is not JSON or has no "error", which is what the tables
// write for a successful answer. An "error" that is there has to be an object.
std::string errorCode(const CurlResult &result)
{
    const auto json = result.json();
    if (!json || !json->contains("error"))
        return {};
    return (*json)["error"].value("code", std::string());
}

} // namespace

// What a deck that is not paired yet can reach, from outside the process.
struct ReachableCase {
    const char *name;
    QStringList args; // after the base URL's path is substituted for %1
    int status;
    const char *errorCode; // "" when the answer is not an error
};

// One app serves all the cases, since starting a process for each would be slow and none of these
// requests depends on another. The cases should therefore leave nothing behind that a later one
// could notice.
class AppReachable : public ::testing::TestWithParam<ReachableCase> {
protected:
    static void SetUpTestSuite()
    {
        // The device is seeded between making the app's folders and starting it, so the running
        // app knows the token from its first request.
        s_app = new AppUnderTest;
        s_token = new QString(seedDevice(*s_app));
        ASSERT_TRUE(s_app->start()) << s_app->errorOutput().constData();
    }
    static void TearDownTestSuite()
    {
        // The teardown also runs when the setup failed, so the app may not be there.
        if (s_app)
            s_app->stop(SIGTERM);
        delete s_app;
        delete s_token;
        s_app = nullptr;
        s_token = nullptr;
    }
    static AppUnderTest *s_app;
    static QString *s_token;
};
AppUnderTest *AppReachable::s_app = nullptr;
QString *AppReachable::s_token = nullptr;

// %1 becomes the base URL and %2 the paired device's token. The traversal case needs --path-as-is,
// because curl would otherwise resolve the ../ parts itself and ask for a plain /etc/passwd.
const ReachableCase reachableCases[] = {
    {"info", {QStringLiteral("%1/api/v1/info")}, 200, ""},
    {"actionsWithoutToken", {QStringLiteral("%1/api/v1/actions")}, 401, "unauthorized"},
    {"actionsWithUnknownToken", {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer nope"), QStringLiteral("%1/api/v1/actions")}, 401, "unauthorized"},
    {"actionsWithPairedToken", {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer %2"), QStringLiteral("%1/api/v1/actions")}, 200, ""},
    {"widgetsWithTokenInQuery", {QStringLiteral("%1/api/v1/widgets?token=%2")}, 200, ""},
    {"feedWithoutToken", {QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("--data-binary"), QStringLiteral("{}"), QStringLiteral("%1/api/v1/feed")}, 401, "unauthorized"},
    {"preflight", {QStringLiteral("-X"), QStringLiteral("OPTIONS"), QStringLiteral("%1/api/v1/actions")}, 204, ""},
    {"foreignHost", {QStringLiteral("-H"), QStringLiteral("Host: deck.example.com"), QStringLiteral("%1/api/v1/info")}, 403, "forbidden_origin"},
    {"foreignOrigin", {QStringLiteral("-H"), QStringLiteral("Origin: https://example.com"), QStringLiteral("%1/api/v1/info")}, 403, "forbidden_origin"},
    {"unknownRoute", {QStringLiteral("%1/api/v1/nothing")}, 404, "not_found"},
    {"traversal", {QStringLiteral("--path-as-is"), QStringLiteral("%1/../../etc/passwd")}, 404, "not_found"},
};

TEST_P(AppReachable, AnswersFromTheRunningApp)
{
    const ReachableCase &c = GetParam();
    QStringList args;
    // Works on a copy, as the table is shared and constant. replace() leaves an argument without a
    // marker as it is, so "-H" passes through, while "%1/api/v1/widgets?token=%2" gets both
    // values.
    for (const QString &arg : c.args)
        args << QString(arg).replace(QStringLiteral("%1"), s_app->baseURL()).replace(QStringLiteral("%2"), *s_token);
    const CurlResult result = curl(args);
    // Any other exit code means curl got no complete answer, and then the status and headers below
    // would say nothing.
    ASSERT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.headers.constData() << "\n" << result.body.constData();
    EXPECT_EQ(errorCode(result), c.errorCode) << c.name;
    // Expected on refusals too: without this header a browser would keep the 401 or 403 from a
    // deck page of another origin, which could then not tell why it failed.
    EXPECT_TRUE(result.headers.contains("Access-Control-Allow-Origin: *")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, AppReachable, ::testing::ValuesIn(reachableCases),
                         [](const ::testing::TestParamInfo<ReachableCase> &info) { return std::string(info.param.name); });

TEST(App, InfoNamesThisComputerAndSystem)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const CurlResult result = curl({app.baseURL() + QStringLiteral("/api/v1/info")});
    const auto json = result.json();
    ASSERT_TRUE(json && json->is_object()) << result.body.constData();
    EXPECT_EQ((*json)["app"], "brimtile");
    EXPECT_EQ((*json)["os"], "linux");
    EXPECT_EQ((*json)["version"], BRIMTILE_VERSION);
    // The id is the one the app stored in its user defaults on first start.
    QSettings defaults(app.configFolder() + QStringLiteral("/marlo/Brimtile.conf"), QSettings::IniFormat);
    // Read while the app still runs, so the id has to be on disk already and not only after the
    // quit.
    const QString stored = defaults.value(QStringLiteral("computerID")).toString();
    // Without this check, an id missing on both sides would compare as equal.
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_EQ(QString::fromStdString((*json)["id"].get<std::string>()), stored);
    EXPECT_EQ(app.stop(SIGTERM), 0);
}

TEST(App, ServesTheDeckWebApp)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const CurlResult result = curl({app.baseURL() + QStringLiteral("/")});
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.headers.contains("Content-Type: text/html")) << result.headers.constData();
    EXPECT_EQ(result.body, readFile(resourcePath(QStringLiteral("web/index.html"))));
}

TEST(App, PairingRequestWaitsForApproval)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const CurlResult asked = curl({QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                                   QStringLiteral(R"({"deviceId":"tablet-7","deviceName":"Tablet","platform":"android"})"),
                                   app.baseURL() + QStringLiteral("/api/v1/pair")});
    // 202 and not 200: the request is taken, but nobody has approved it yet.
    ASSERT_EQ(asked.status, 202) << asked.body.constData();
    const auto json = asked.json();
    ASSERT_TRUE(json && json->contains("requestId")) << asked.body.constData();
    const QString requestID = QString::fromStdString((*json)["requestId"].get<std::string>());
    const CurlResult status = curl({app.baseURL() + QStringLiteral("/api/v1/pair/") + requestID});
    EXPECT_EQ(status.status, 200);
    const auto statusJson = status.json();
    ASSERT_TRUE(statusJson);
    EXPECT_EQ((*statusJson)["status"], "pending");
    // The token is what approval gives, so a request that is still pending must not carry one.
    EXPECT_FALSE(statusJson->contains("token"));
}

// Where the main window opens at launch.
struct LaunchCase {
    const char *name;
    bool pairedDevice;
    bool loginStart;
    const char *shown; // the page logged, or "" when no window opens
};

class AppLaunch : public ::testing::TestWithParam<LaunchCase> {};

const LaunchCase launchCases[] = {
    {"firstLaunchOpensDevices", false, false, "devices"},
    {"pairedOpensGeneral", true, false, "general"},
    // Offscreen there is no tray and no panel's watcher here, so the window
    // shows even at login (with a panel it does not: test_statusnotifier.cpp).
    {"loginStartWithoutTrayShowsTheWindow", false, true, "devices"},
};

TEST_P(AppLaunch, OpensTheMainWindowOnItsPage)
{
    const LaunchCase &c = GetParam();
    AppUnderTest app;
    // Has to come before the start, since the app picks its first page from the devices it finds
    // then.
    if (c.pairedDevice)
        seedDevice(app);
    if (c.loginStart)
        app.environment().insert(QStringLiteral("BRIMTILE_LOGIN_START"), QStringLiteral("1"));
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    // A login start waits for the desktop to say whether a panel shows the
    // tray item before it decides.
    if (*c.shown) {
        EXPECT_TRUE(app.waitForLog(kShown + ' ' + c.shown)) << c.name << app.errorOutput().constData();
    }
    const QByteArray err = app.errorOutput();
    // Counts the message for any page, so a second showing fails even when the expected page was
    // among them. The wait above comes first, or the line might not be logged yet.
    EXPECT_EQ(err.count(kShown), *c.shown ? 1 : 0) << c.name << err.constData();
    // Offscreen no tray icon of Qt's is made: it would have nowhere to go.
    EXPECT_FALSE(err.contains("systemTrayWindowChanged")) << c.name << err.constData();
}

INSTANTIATE_TEST_SUITE_P(Table, AppLaunch, ::testing::ValuesIn(launchCases),
                         [](const ::testing::TestParamInfo<LaunchCase> &info) { return std::string(info.param.name); });

TEST(App, SecondStartReopensTheFirstAndLeaves)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    // The first window has to be logged before the second start, so that the second message can
    // only come from the reopening.
    ASSERT_TRUE(app.waitForLog(kShown, 1));
    QByteArray secondErr;
    EXPECT_EQ(app.startSecond(&secondErr), 0);
    // A second process that opened its own server would log this before it left.
    EXPECT_FALSE(secondErr.contains("listening")) << secondErr.constData();
    EXPECT_TRUE(app.waitForLog(kShown, 2)) << app.errorOutput().constData();
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(curl({app.baseURL() + QStringLiteral("/api/v1/info")}).status, 200);
}

// The command line, answered by the program on its own: no app starts (it
// would not end by itself), nothing is written to the runtime folder (where
// the instance guard keeps its lock and socket) or the data folder.
struct CommandLineCase {
    const char *name;
    QStringList arguments;
    int exitCode;
    const char *out; // what standard output starts with; "" for nothing
    const char *err; // what standard error holds; "" for nothing
};

class AppCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Help wins over version in either order, but a wrong argument wins over both: "--help --nope"
// ends with 2 and prints nothing on standard output. An option written with a value, such as
// --version=2, counts as unknown.
const CommandLineCase commandLineCases[] = {
    {"help", {QStringLiteral("--help")}, 0, "Usage: brimtile [--help | --version]\n", ""},
    {"shortHelp", {QStringLiteral("-h")}, 0, "Usage: brimtile", ""},
    {"version", {QStringLiteral("--version")}, 0, "brimtile " BRIMTILE_VERSION "\n", ""},
    {"helpAndVersion", {QStringLiteral("--version"), QStringLiteral("--help")}, 0, "Usage: brimtile", ""},
    {"unknownOption", {QStringLiteral("--verbose")}, 2, "", "brimtile: unknown option '--verbose'\nUsage: brimtile"},
    {"wrongAfterHelp", {QStringLiteral("--help"), QStringLiteral("--nope")}, 2, "", "unknown option '--nope'"},
    {"optionWithValue", {QStringLiteral("--version=2")}, 2, "", "unknown option '--version=2'"},
    {"argument", {QStringLiteral("notes.txt")}, 2, "", "unexpected argument 'notes.txt'"},
    {"emptyArgument", {QString()}, 2, "", "unexpected argument ''"},
};

TEST_P(AppCommandLine, AnswersWithoutStarting)
{
    const CommandLineCase &c = GetParam();
    AppUnderTest app;
    QByteArray out;
    QByteArray err;
    // No first app runs here; startSecond() serves to run the program to its end. A program that
    // stayed up would give no exit code and so fail the comparison.
    EXPECT_EQ(app.startSecond(&err, c.arguments, &out), c.exitCode) << err.constData();
    // An empty expectation means exactly no output, which a prefix check could not show, since
    // every text starts with the empty one.
    if (*c.out)
        EXPECT_TRUE(out.startsWith(c.out)) << out.constData();
    else
        EXPECT_EQ(out, QByteArray());
    if (*c.err)
        EXPECT_TRUE(err.contains(c.err)) << err.constData();
    else
        EXPECT_EQ(err, QByteArray());
    const QDir runtime(app.environment().value(QStringLiteral("XDG_RUNTIME_DIR")));
    // Hidden and System make the listing include dot files and sockets, which a plain listing
    // leaves out and which a started app could have left here.
    EXPECT_EQ(runtime.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(app.dataFolder()));
}

INSTANTIATE_TEST_SUITE_P(Table, AppCommandLine, ::testing::ValuesIn(commandLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(App, CommandLineAnswersDoNotReopenTheRunningApp)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    ASSERT_TRUE(app.waitForLog(kShown, 1));
    // Only checks that each run ended: the exit codes differ, 0 for the first two and 2 for
    // --nope.
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("--nope")})
        EXPECT_NE(app.startSecond(nullptr, {option}), std::nullopt) << option.toStdString();
    // A plain second start reopens the app once: the hand-overs are taken in
    // the order they came, so one made above would have shown it before.
    EXPECT_EQ(app.startSecond(), 0);
    ASSERT_TRUE(app.waitForLog(kShown, 2)) << app.errorOutput().constData();
    // One for the launch and one for the plain second start. A third would mean that one of the
    // options had reached the running app.
    EXPECT_EQ(app.errorOutput().count(kShown), 2) << app.errorOutput().constData();
}

TEST(App, StartsAfterAnEarlierRunDiedWithoutCleaningUp)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    // A killed process has no exit code, hence nullopt. SIGKILL cannot be handled, so the app gets
    // no chance to tidy up.
    ASSERT_EQ(app.stop(SIGKILL), std::nullopt); // killed: its socket file stays behind
    // The same AppUnderTest keeps its folders, so this start meets what the killed one left there.
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    EXPECT_EQ(curl({app.baseURL() + QStringLiteral("/api/v1/info")}).status, 200);
}

class AppQuit : public ::testing::TestWithParam<int> {};

// The parameter is the signal to quit with. An unhandled signal would end the process without an
// exit code, so the 0 expected below shows that the app quit in its own way.
TEST_P(AppQuit, SignalWritesTheWaitingFeedSave)
{
    AppUnderTest app;
    const QString token = seedFeedToken(app);
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const CurlResult posted = curl({QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token,
                                    QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                    QStringLiteral("--data-binary"),
                                    QStringLiteral(R"({"source":"quit-check","items":[{"id":"five","kind":"percent","label":"5 h","value":42}]})"),
                                    app.baseURL() + QStringLiteral("/api/v1/feed")});
    ASSERT_EQ(posted.status, 204) << posted.body.constData();
    // The store waits before saving; the quit must not lose that change.
    const QString feedsFile = app.dataFolder() + QStringLiteral("/feeds.json");
    // Makes sure the change is still only in memory. Had it been saved already, finding it after
    // the quit would prove nothing about the quit.
    ASSERT_FALSE(readFile(feedsFile).contains("quit-check"));
    EXPECT_EQ(app.stop(GetParam()), 0) << app.errorOutput().constData();
    const auto stored = parseJson(readFile(feedsFile));
    ASSERT_TRUE(stored && stored->is_object());
    ASSERT_EQ((*stored)["sources"].size(), 1u);
    EXPECT_EQ((*stored)["sources"][0]["id"], "quit-check");
}

// sigabbrev_np() gives the name without its prefix, so the case for SIGTERM is called TERM.
INSTANTIATE_TEST_SUITE_P(Signals, AppQuit, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) { return std::string(sigabbrev_np(info.param)); });

TEST(App, LaunchTaskRewritesClaudeFeedPortWhenATokenIsInstalled)
{
    AppUnderTest app;
    // The first port of the range is taken, so the app listens on another.
    QTcpServer blocker;
    // Must listen before the app starts and stay in scope to the end, or the app would get the
    // first port and have nothing to move away from.
    ASSERT_TRUE(blocker.listen(QHostAddress::Any, app.firstPort()));
    const QString folder = app.home() + QStringLiteral("/.config/brimtile");
    const QString token = seedFeedCurl(folder);
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    EXPECT_NE(app.port(), app.firstPort());
    // The rewrite is a task of its own and may finish after start() has returned, so the file is
    // read only once this line is logged.
    ASSERT_TRUE(app.waitForLog("Claude Code feed configuration now posts to port")) << app.errorOutput().constData();
    const QByteArray config = readFile(folder + QStringLiteral("/feed.curl"));
    EXPECT_TRUE(config.contains(QStringLiteral("127.0.0.1:%1/api/v1/feed").arg(app.port()).toUtf8())) << config.constData();
    // Only the port may change: a new token here would cut off the feed that is already installed.
    EXPECT_TRUE(config.contains(token.toUtf8()));
    // The status line wrapper is never installed by this path.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/statusline.sh")));
}

TEST(App, RewritesClaudeFeedPortWhenTheListenerMovesToAnotherPort)
{
    AppUnderTest app;
    const QString folder = app.home() + QStringLiteral("/.config/brimtile");
    const QString token = seedFeedCurl(folder);
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    // Kept now, because the app is expected to move from this port to the next one during the
    // test.
    const quint16 before = app.port();
    ASSERT_TRUE(app.waitForLog("Claude Code feed configuration now posts to port")) << app.errorOutput().constData();

    // Takes the listening socket away from the running app, which then has to open another. Where
    // the system does not allow it, there is nothing to test.
    if (!app.breakListener(before))
        BRIMTILE_SKIP() << "the app's listening socket cannot be taken from it here (pidfd_getfd)";
    // The second such line: the first came from the launch. The same holds for the rewrite below,
    // so neither wait is met by what was logged before the listener broke.
    ASSERT_TRUE(app.waitForLog("deck server listening on port", 2)) << app.errorOutput().constData();
    ASSERT_TRUE(app.waitForLog("Claude Code feed configuration now posts to port", 2)) << app.errorOutput().constData();
    const QByteArray config = readFile(folder + QStringLiteral("/feed.curl"));
    EXPECT_TRUE(config.contains(QStringLiteral("127.0.0.1:%1/api/v1/feed").arg(before + 1).toUtf8())) << config.constData();
    EXPECT_TRUE(config.contains(token.toUtf8()));
    EXPECT_EQ(curl({QStringLiteral("http://127.0.0.1:%1/api/v1/info").arg(before + 1)}).status, 200);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/statusline.sh")));
}

TEST(App, LaunchTaskWritesNothingWithoutAToken)
{
    AppUnderTest app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    // That nothing was written means something only after the task has run, and this line shows
    // that it has.
    ASSERT_TRUE(app.waitForLog("no Claude Code feed token")) << app.errorOutput().constData();
    // Looks for the folder and not just the file, so creating an empty folder fails as well.
    EXPECT_FALSE(QFileInfo::exists(app.home() + QStringLiteral("/.config/brimtile")));
}

TEST(App, FailedMigrationWarnsFirstAndRunsWithoutStoring)
{
    AppUnderTest app;
    // The older version left data behind that cannot be copied (a pipe
    // stands where its feeds file should be). The data folder itself could
    // be written: a normal first start writes the built-in actions there.
    const QString oldData = app.home() + QStringLiteral("/Library/Containers/marlo.brimtile/Data/Library/Application Support");
    QDir().mkpath(oldData);
    // A file that can be read stands beside the pipe, so there is old data to migrate and only
    // part of it fails.
    writeFile(oldData + QStringLiteral("/devices.json"), "[]");
    ASSERT_EQ(::mkfifo(QFile::encodeName(oldData + QStringLiteral("/feeds.json")).constData(), 0600), 0);
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();

    const QByteArray err = app.errorOutput();
    const qsizetype alert = err.indexOf(QStringLiteral("Os seus aparelhos e botões ficaram na versão anterior").toUtf8());
    ASSERT_GE(alert, 0) << err.constData();
    // Compares places in the log. A window that was never shown gives -1 and fails here too, as
    // the alert's place is at least 0.
    EXPECT_LT(alert, err.indexOf(kShown)) << "the alert comes before the main window";
    EXPECT_EQ(curl({app.baseURL() + QStringLiteral("/api/v1/info")}).status, 200);
    // Stopped before looking for files, so anything saved at the quit is found as well.
    EXPECT_EQ(app.stop(SIGTERM), 0);
    QStringList written;
    // Starts one level above the data folder and goes down from there, so a file put beside that
    // folder, hidden or not, is found too. If the folder was never made, the search finds nothing,
    // which is fine.
    QDirIterator it(QFileInfo(app.dataFolder()).absolutePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written.append(it.next());
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(oldData + QStringLiteral("/devices.json")), QByteArray("[]")) << "the old data is only read";
}

// Without a runtime folder, the one-app guard lives in a folder of the
// temporary folder named after the user. When someone else made that name
// first, or left it open, it is not used: whoever answers there is not
// asked, and the app still finds itself on a second start.
struct ForeignGuardFolderCase {
    const char *name;
    bool otherOwner;
    mode_t mode;
};

class AppGuardFolder : public ::testing::TestWithParam<ForeignGuardFolderCase> {};

const ForeignGuardFolderCase foreignGuardFolderCases[] = {
    {"MadeByAnotherUser", true, 0700},
    {"OpenToOthers", false, 0777},
};

TEST_P(AppGuardFolder, IsNotUsedWhenItIsNotPrivate)
{
    const ForeignGuardFolderCase &c = GetParam();
    AppUnderTest app;
    // Makes the app fall back to the temporary folder, which the lines below move into the test's
    // home so that the real one is not touched.
    app.environment().remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString temporary = app.home() + QStringLiteral("/tmp");
    QDir().mkpath(temporary);
    app.environment().insert(QStringLiteral("TMPDIR"), temporary);
    // The name anyone could work out beforehand: for user 1000 it is brimtile-1000.
    const QString predictable = temporary + QStringLiteral("/brimtile-%1").arg(::getuid());
    ASSERT_EQ(::mkdir(QFile::encodeName(predictable).constData(), 0700), 0);
    // mkdir() applies the umask, so asking it for 0777 would give 0755 under the usual 022.
    // chmod() sets exactly the mode of the case.
    ASSERT_EQ(::chmod(QFile::encodeName(predictable).constData(), c.mode), 0);
    if (c.otherOwner && ::chown(QFile::encodeName(predictable).constData(), 4242, 4242) != 0) {
        BRIMTILE_SKIP() << "giving a folder to another user needs root";
    }

    // Someone answers there, and at the bare name beside it, as the app would.
    int asked = 0;
    // Keeps both servers listening until the test ends. It is declared after the counter their
    // handlers write to, so the servers are gone before the counter is.
    std::vector<std::unique_ptr<QLocalServer>> impostors;
    // Covers a name inside the folder and one next to it, brimtile-1000/brimtile.instance and
    // brimtile-1000.instance for user 1000, so falling back from one to the other is noticed as
    // well.
    for (const QString &path : {predictable + QStringLiteral("/brimtile.instance"), predictable + QStringLiteral(".instance")}) {
        auto impostor = std::make_unique<QLocalServer>();
        ASSERT_TRUE(impostor->listen(path)) << path.toStdString();
        QLocalServer *server = impostor.get();
        QObject::connect(server, &QLocalServer::newConnection, server, [server, &asked] {
            // One signal may stand for several waiting connections, so all of them are taken and
            // counted.
            while (QLocalSocket *socket = server->nextPendingConnection()) {
                ++asked;
                socket->write("ok\n");
                socket->flush();
            }
        });
        impostors.push_back(std::move(impostor));
    }

    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(app.waitForLog(kShown, 1));
    EXPECT_EQ(app.startSecond(), 0);
    EXPECT_TRUE(app.waitForLog(kShown, 2)) << "the second start found the first" << app.errorOutput().constData();
    EXPECT_EQ(asked, 0);
    // The impostor's own socket is the one entry allowed. A lock or socket of the app's would show
    // up as another.
    EXPECT_EQ(QDir(predictable).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"brimtile.instance"})
        << "nothing of the app's in that folder";
}

INSTANTIATE_TEST_SUITE_P(Table, AppGuardFolder, ::testing::ValuesIn(foreignGuardFolderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(App, QuitDuringAClaudeCodePollEndsTheChildAndItsGroup)
{
    AppUnderTest app;
    const QString deviceToken = seedDevice(app);
    const QString feedToken = seedFeedToken(app);
    QDir().mkpath(app.home() + QStringLiteral("/.claude"));
    const QString claude = app.home() + QStringLiteral("/.local/bin/claude");
    QDir().mkpath(QFileInfo(claude).absolutePath());
    // The script notes its own process id, starts a child that outlasts the test, notes that id
    // too and waits. The grandchild's id is written last, so once it is there the script's own is
    // as well.
    writeFile(claude, "#!/bin/sh\necho $$ > \"$HOME/child.pid\"\nsleep 300 &\necho $! > \"$HOME/grandchild.pid\"\nwait\n");
    QFile::setPermissions(claude, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();

    // A live Claude Code session and a deck listening: the poller asks
    // `claude` one interval after the start.
    const CurlResult posted = curl({QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + feedToken,
                                    QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                    QStringLiteral("--data-binary"),
                                    QStringLiteral(R"({"source":"principal","group":{"id":"claude-code","title":"Claude Code"},"items":[],"activity":{"id":"s1","state":"working","ttl":900}})"),
                                    app.baseURL() + QStringLiteral("/api/v1/feed")});
    ASSERT_EQ(posted.status, 204) << posted.body.constData();
    QProcess deck;
    // curl's limit of 90 seconds is longer than the 50 the test waits for the poll, so the deck
    // does not leave on its own before then.
    deck.start(QStringLiteral("curl"), {QStringLiteral("-sN"), QStringLiteral("--max-time"), QStringLiteral("90"),
                                        app.baseURL() + QStringLiteral("/api/v1/events?token=") + deviceToken});
    ASSERT_TRUE(deck.waitForStarted(5000));
    // A file that is still empty gives 0, which the wait below takes as not there yet.
    const auto pidIn = [&](const char *name) {
        return pid_t(readFile(app.home() + QLatin1Char('/') + QLatin1String(name)).trimmed().toInt());
    };
    // The result is kept and asserted only after curl has been ended, because a failing ASSERT
    // leaves the test at once.
    const bool polling = waitUntil([&] { return pidIn("grandchild.pid") > 0; }, std::chrono::seconds(50));
    deck.kill();
    deck.waitForFinished(5000);
    ASSERT_TRUE(polling) << app.errorOutput().constData();

    EXPECT_EQ(app.stop(SIGTERM), 0) << app.errorOutput().constData();
    for (const char *name : {"child.pid", "grandchild.pid"}) {
        const pid_t pid = pidIn(name);
        const auto gone = [pid] {
            // Signal 0 sends nothing and only asks whether the process still exists.
            if (::kill(pid, 0) != 0)
                return true;
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            // The state is the field after the name in parentheses. The name may hold spaces or a
            // parenthesis itself, so the last ")" is looked for: in "812 (sleep) Z 1" it is at 10,
            // and 10 + 2 is the Z.
            return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z"; // ended, not yet reaped by init
        };
        EXPECT_TRUE(waitUntil(gone, std::chrono::seconds(3))) << name << " outlived the app";
    }
}

// The app on a full data folder keeps every file as it was and answers a
// layout it cannot store with 503; after room returns and a restart, the
// device and the feed token still work and the actions land.
// The app on a Wayland session whose compositor takes the connection and
// then never answers (Qt itself draws offscreen): a deck's copy is answered
// that it was not made, the next one too, the compositor is asked once, and
// the app ends at the signal, also while it is still waiting for the
// compositor's answer.
enum class SilentCompositorQuit { AfterTwoTaps, WhileAsking };

class AppSilentCompositor : public ::testing::TestWithParam<SilentCompositorQuit> {};

TEST_P(AppSilentCompositor, AnswersCopiesAndLetsTheAppQuit)
{
    // Made before the app and so destroyed after it, which keeps the connection open and
    // unanswered for the app's whole run.
    SilentSocket compositor;
    ASSERT_TRUE(compositor.isListening());
    AppUnderTest app;
    app.environment().insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    app.environment().insert(QStringLiteral("WAYLAND_DISPLAY"), compositor.path());
    const QString token = seedDevice(app);
    // Gives the app one action that copies text, under the id the tap below runs. Like the device,
    // it has to be there before the start.
    writeFile(app.dataFolder() + QStringLiteral("/actions.json"), R"({"revision":1,"actions":[
{"id":"copy","label":"Copiar","icon":{"glyph":"content_copy"},"color":"blue","kind":{"copyText":{"_0":"texto"}}}],
"icons":"material","language":"pt-BR"})");
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const QStringList tap{QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                          QStringLiteral("Authorization: Bearer ") + token,
                          app.baseURL() + QStringLiteral("/api/v1/actions/copy/run")};

    // Lives outside the branch so that the request stays open while the app is told to quit. With
    // AfterTwoTaps it is never started.
    QProcess waiting;
    if (GetParam() == SilentCompositorQuit::WhileAsking) {
        waiting.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("10")} + tap);
        ASSERT_TRUE(waiting.waitForStarted(5000));
        // The connection shows that the app has begun to ask. As no answer comes, the signal below
        // reaches it during that wait.
        ASSERT_TRUE(waitUntil([&] { return compositor.accepted() == 1; })) << app.errorOutput().constData();
    } else {
        for (const char *which : {"first", "second"}) {
            QElapsedTimer elapsed;
            elapsed.start();
            const CurlResult copied = curl(tap);
            const qint64 took = elapsed.elapsed();
            std::printf("%s copy answered after %lld ms\n", which, static_cast<long long>(took));
            EXPECT_EQ(copied.status, 503) << which << " tap, curl exit " << copied.exitCode << "\n" << copied.body.constData();
            EXPECT_EQ(errorCode(copied), "unavailable") << which;
            EXPECT_LT(took, 8000) << which;
        }
        // Still one after two taps: the second was answered from what the first had found out,
        // without a new connection.
        EXPECT_EQ(compositor.accepted(), 1) << "the compositor is asked once a run";
    }

    QElapsedTimer quitting;
    quitting.start();
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.errorOutput().constData();
    const qint64 quit = quitting.elapsed();
    std::printf("quit after %lld ms\n", static_cast<long long>(quit));
    EXPECT_LT(quit, 5000);
    // The request may end with an answer or a broken connection, so its result is not checked. 15
    // seconds is more than curl's own limit of 10, and a process that was never started returns at
    // once.
    waiting.waitForFinished(15000);
}

INSTANTIATE_TEST_SUITE_P(Table, AppSilentCompositor,
                         ::testing::Values(SilentCompositorQuit::AfterTwoTaps, SilentCompositorQuit::WhileAsking),
                         [](const ::testing::TestParamInfo<SilentCompositorQuit> &info) {
                             return std::string(info.param == SilentCompositorQuit::AfterTwoTaps ? "afterTwoTaps"
                                                                                                 : "whileAsking");
                         });

TEST(App, FullDiskLosesNothing)
{
    const auto tmpfs = smallTmpfs(512);
    if (!tmpfs)
        return;
    AppUnderTest app;
    app.environment().insert(QStringLiteral("XDG_DATA_HOME"), *tmpfs);
    // With this date 7200 seconds back the app has a reason to write devices.json during the run,
    // so the comparison below tests a save that was really due.
    const QString token = seedDevice(app, QDateTime::currentDateTimeUtc().addSecs(-7200)); // its last-seen date is due
    const QString feedToken = seedFeedToken(app);
    const QString devicesFile = app.dataFolder() + QStringLiteral("/devices.json");
    const QString feedsFile = app.dataFolder() + QStringLiteral("/feeds.json");
    // Both copies are taken before the disk is filled and hold the exact bytes, so even a rewrite
    // with equal content but another layout would be noticed.
    const QByteArray devices = readFile(devicesFile);
    const QByteArray feeds = readFile(feedsFile);
    const QString filler = fillFileSystem(*tmpfs);

    const QString bearer = QStringLiteral("Authorization: Bearer ") + token;
    const QString json = QStringLiteral("Content-Type: application/json");
    // The same requests run on the full disk and again after room returns. Only the layout's
    // status differs, 503 and then 204, as it is stored before it is answered. The feed is
    // answered 204 both times because its save comes later.
    const auto requests = [&](int layoutStatus) {
        EXPECT_EQ(curl({QStringLiteral("-H"), bearer, app.baseURL() + QStringLiteral("/api/v1/actions")}).status, 200);
        const CurlResult layout = curl({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"), bearer,
                                        QStringLiteral("-H"), json, QStringLiteral("--data-binary"),
                                        QStringLiteral(R"({"order":["cpu"]})"), app.baseURL() + QStringLiteral("/api/v1/layout")});
        EXPECT_EQ(layout.status, layoutStatus) << layout.body.constData();
        const CurlResult feed = curl({QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + feedToken,
                                      QStringLiteral("-H"), json, QStringLiteral("--data-binary"),
                                      QStringLiteral(R"({"source":"full-disk","items":[{"id":"a","kind":"percent","label":"A","value":5}]})"),
                                      app.baseURL() + QStringLiteral("/api/v1/feed")});
        EXPECT_EQ(feed.status, 204) << feed.body.constData();
    };

    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    requests(503);
    app.stop(SIGTERM); // the quit's last saves fail too
    EXPECT_EQ(readFile(devicesFile), devices);
    EXPECT_EQ(readFile(feedsFile), feeds);
    EXPECT_FALSE(QFileInfo::exists(app.dataFolder() + QStringLiteral("/actions.json")));
    // Nothing half written may stay behind for the refused layout. A folder that was never made
    // counts as empty too.
    EXPECT_TRUE(QDir(app.dataFolder() + QStringLiteral("/layouts")).isEmpty());

    ASSERT_TRUE(QFile::remove(filler));
    // Runs on the files the first run left, so the 200 and 204 that requests() expects show that
    // the device and the feed token are still accepted.
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    requests(204);
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.errorOutput().constData();
    const auto actions = parseJson(readFile(app.dataFolder() + QStringLiteral("/actions.json")));
    EXPECT_TRUE(actions && actions->contains("actions"));
    const auto stored = parseJson(readFile(feedsFile));
    ASSERT_TRUE(stored && stored->is_object());
    // Both rounds post under the same source id, and the first never reached the disk, so one
    // source is stored.
    EXPECT_EQ((*stored)["sources"].size(), 1u);
}
