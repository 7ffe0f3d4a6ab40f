// Discovery, installation and settings.json edits in a temporary home, with
// the real jq.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "claude/claudecodescripts.h"
#include "claude/claudecodesetup.h"
#include "claudetesting.h"
#include "support/testsupport.h"

using namespace brimtile;
using Cs = ClaudeCodeSetup;
using Kind = Cs::Statusline::Kind;
using Change = Cs::Change;

namespace {

// Looks jq up afresh on each call. The result is empty when no jq is found, so the table tests
// assert it before a builder dereferences it.
std::optional<QString> realJQ()
{
    return Cs::findJQ();
}

// Masking with 07777 drops the file type bits and leaves the permission bits: a regular file's
// 0100600 becomes 0600. stat follows symbolic links, so the mode belongs to the target.
unsigned modeOf(const QString &path)
{
    // Zeroed first, so a failed stat gives mode 0, which matches none of the modes the tests
    // expect.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Parses without exceptions: broken input gives a discarded value instead of a throw. Objects
// compare by their members, so two texts that differ just in spacing or member order come out
// equal.
nlohmann::json plain(const QByteArray &bytes)
{
    return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Makes a symbolic link and, before it, the folder that is to hold it. The ASSERT returns from
// this helper alone; the calling test goes on with a failure recorded.
void link(const QString &target, const QString &at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    ASSERT_TRUE(QFile::link(target, at));
}

// Gives an existing file a second name for the same inode. A program that writes in place then
// changes both names, while one that renames a new file over one name splits them. The hard link
// tests tell the two apart this way.
void hardLink(const QString &existing, const QString &at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    // The leading :: picks the POSIX call; a plain link here would find the symbolic link helper
    // above.
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

// The settings of a place that has the app's nine hooks, as the real hooks
// program writes them, plus whatever `extra` adds (a jq program).
QByteArray withAppHooks(const QString &extra = QStringLiteral("."))
{
    // Runs one jq program over an empty object: the app's install filter in parentheses, then
    // `extra` on its result. The default "." passes that result on unchanged. The hook command
    // goes in as $command, so it needs no quoting inside the program.
    const auto jq = realJQ();
    const test::ProgramRun run = test::runProgram(
        *jq, {"--arg", "command", kHookCommand, "(" + hooksInstallFilter() + ") | " + extra}, "{}");
    return run.out;
}

// ---- Discovery ----

struct PlaceShape {
    // The path after links are followed: a linked folder shows its target here, while `folders`
    // keeps the name in the home.
    QString settings; // relative to home
    // All configuration folders whose settings lead to this one file, in name order.
    QStringList folders;
    bool exists;
    // Stays true when the file does not exist yet, since there is nothing wrong to read; it is
    // false for broken JSON and for JSON that is not an object.
    bool isReadable;
    Kind statusline;
    Cs::Hooks hooks;
};

// One home layout and the places it must yield. `build` fills a fresh temporary home, and `places`
// is compared position by position, so its order matters.
struct DiscoveryCase {
    const char *name;
    std::function<void(const test::TempHome &)> build;
    QList<PlaceShape> places;
};

// The old line sits between ordinary lines, so that the removal test can see that its neighbours
// survive.
const QByteArray kUserScriptWithOldLine = "#!/bin/sh\ninput=$(cat)\n" + kOldScriptLine.toUtf8() + "\necho hi\n";

const DiscoveryCase discoveryCases[] = {
    {"DefaultWithoutSettingsAndAnotherAccount",
     [](const test::TempHome &home) {
         // The default folder counts as a place even without settings, with `exists` false. The
         // next case shows that a suffixed folder such as .claude-old needs a settings file to
         // count.
         home.mkdir(".claude");
         home.write(".claude-work/settings.json", "{}");
     },
     {{".claude/settings.json", {".claude"}, false, true, Kind::Wrappable, Cs::Hooks::None},
      {".claude-work/settings.json", {".claude-work"}, true, true, Kind::Wrappable, Cs::Hooks::None}}},
    {"NotConfigurationFolders",
     [](const test::TempHome &home) {
         // Three near misses: a suffixed folder without settings, a file whose name starts like
         // the folder's, and a folder without the leading dot.
         home.mkdir(".claude-old");
         home.write(".claude.json", "{}");
         home.write("claude/settings.json", "{}");
     },
     {}},
    {"SharedThroughLinks",
     [](const test::TempHome &home) {
         // The link in .claude-b is made before the one in .claude-a, yet a is expected first, so
         // the order cannot come from creation. Three folders that share one file make a single
         // place, which keeps an edit from being applied three times.
         home.write(".claude/settings.json", "{}");
         link(home.file(".claude/settings.json"), home.file(".claude-b/settings.json"));
         link(home.file(".claude/settings.json"), home.file(".claude-a/settings.json"));
     },
     {{".claude/settings.json", {".claude", ".claude-a", ".claude-b"}, true, true, Kind::Wrappable, Cs::Hooks::None}}},
    {"FolderThatIsALink",
     [](const test::TempHome &home) {
         // Here the folder is the link, not the settings file. The place still resolves to the
         // real path under elsewhere/conf.
         home.write("elsewhere/conf/settings.json", "{}");
         link(home.file("elsewhere/conf"), home.file(".claude-x"));
     },
     {{"elsewhere/conf/settings.json", {".claude-x"}, true, true, Kind::Wrappable, Cs::Hooks::None}}},
    {"ArrayAndBrokenJson",
     [](const test::TempHome &home) {
         // One file is valid JSON of the wrong type, the other is cut off. Both are still listed,
         // as existing but unreadable, with the neutral values for status line and hooks.
         home.write(".claude/settings.json", "[1,2]");
         home.write(".claude-z/settings.json", "{\"a\":");
     },
     {{".claude/settings.json", {".claude"}, true, false, Kind::Wrappable, Cs::Hooks::None},
      {".claude-z/settings.json", {".claude-z"}, true, false, Kind::Wrappable, Cs::Hooks::None}}},
    {"WrappedAndCurrent",
     [](const test::TempHome &home) {
         // Adds the hooks first and then wraps the status line with a made-up key. No saved
         // command exists for that key, so Wrapped has to be recognised from the command text in
         // the settings.
         const auto jq = realJQ();
         const auto run = test::runProgram(*jq, {"--arg", "command", statuslineCommand("0123456789ab"), kWrapProgram},
                                           withAppHooks());
         home.write(".claude/settings.json", run.out);
     },
     {{".claude/settings.json", {".claude"}, true, true, Kind::Wrapped, Cs::Hooks::Current}}},
    {"OwnScriptThatPostsByItself",
     [](const test::TempHome &home) {
         // The tilde stands inside single quotes, where a shell would not expand it; discovery
         // resolves it to the home all the same. It must then read the script, because the command
         // itself says nothing about posting.
         home.write("bin/line.sh", kUserScriptWithOldLine);
         home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"bash '~/bin/line.sh'"}})");
     },
     {{".claude/settings.json", {".claude"}, true, true, Kind::SendsByItself, Cs::Hooks::None}}},
    {"OwnScriptAndMissingScript",
     [](const test::TempHome &home) {
         // A script without the old line, a script that does not exist, and a command that is a
         // number beside hooks that are an array. None of them is an error: each place stays
         // readable and wrappable.
         home.write("bin/line.sh", "#!/bin/sh\necho plain\n");
         home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"bash  \"$HOME/bin/line.sh\""}})");
         home.write(".claude-b/settings.json", R"({"statusLine":{"type":"command","command":"sh ${HOME}/bin/none.sh"}})");
         home.write(".claude-c/settings.json", R"({"statusLine":{"command":7},"hooks":[]})");
     },
     {{".claude/settings.json", {".claude"}, true, true, Kind::Wrappable, Cs::Hooks::None},
      {".claude-b/settings.json", {".claude-b"}, true, true, Kind::Wrappable, Cs::Hooks::None},
      {".claude-c/settings.json", {".claude-c"}, true, true, Kind::Wrappable, Cs::Hooks::None}}},
};

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

// Builds the home, runs discovery once and compares each place with its row in the table.
TEST_P(Discovery, FindsPlacesInFolderOrder)
{
    ASSERT_TRUE(realJQ());
    test::TempHome home;
    GetParam().build(home);
    const QList<Cs::Place> places = Cs(home.path()).places();
    // Must stop the test on a mismatch, because the loop indexes the expected list with the
    // positions of the found one.
    ASSERT_EQ(places.size(), GetParam().places.size());
    for (qsizetype i = 0; i < places.size(); ++i) {
        const PlaceShape &want = GetParam().places[i];
        const Cs::Place &got = places[i];
        EXPECT_EQ(got.settings, home.file(want.settings)) << i;
        EXPECT_EQ(got.folders, want.folders) << i;
        EXPECT_EQ(got.exists, want.exists) << i;
        EXPECT_EQ(got.isReadable, want.isReadable) << i;
        EXPECT_EQ(got.statusline.kind, want.statusline) << i;
        EXPECT_EQ(got.hooks, want.hooks) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Discovery, ::testing::ValuesIn(discoveryCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Covers the command text kept for wrapping and the rules by which scriptFile finds a script in
// such a command.
TEST(ClaudeCodeSetup, KeepsTheOriginalCommandOfAWrappableStatusLine)
{
    test::TempHome home;
    home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"bash ~/bin/none.sh --x"}})");
    const auto places = Cs(home.path()).places();
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].statusline, Cs::Statusline::wrappable(QStringLiteral("bash ~/bin/none.sh --x")));
    // The script is not there yet, so the command names none. After the write below, nearly the
    // same command resolves, which shows that the result depends on the file's existence; the
    // extra spaces make no difference.
    EXPECT_EQ(Cs::scriptFile("bash '~/bin/x.sh'", home.path()), std::nullopt);
    home.write("bin/x.sh", "x");
    EXPECT_EQ(Cs::scriptFile("bash   '~/bin/x.sh'  ", home.path()), home.file("bin/x.sh"));
    EXPECT_EQ(Cs::scriptFile("bin/x.sh", home.path()), std::nullopt) << "relative paths name no script";
    EXPECT_EQ(Cs::scriptFile("   ", home.path()), std::nullopt);
}

// Settings that carry some hooks and the state they must be judged to have. `settings` is a
// function because several rows run jq, which must wait until the test runs.
struct HooksCase {
    const char *name;
    std::function<QByteArray()> settings;
    Cs::Hooks expected;
};

// Current means exactly the app's nine hooks. The user's own entries do not count against it, but
// a tenth entry that runs the app's script, a changed command or the former curl command gives
// Outdated. Hooks that are a string give None even if the text contains the app's command.
const HooksCase hooksCases[] = {
    {"NineWithTheUsersOwn", [] { return withAppHooks(R"(.hooks.Stop += [{hooks: [{type: "command", command: "notify-send done"}]}])"); }, Cs::Hooks::Current},
    {"ExtraNotification", [] { return withAppHooks(R"(.hooks.Notification += [{matcher: "auth_success", hooks: [{type: "command", command: "sh \"$HOME/.config/brimtile/send\""}]}])"); }, Cs::Hooks::Outdated},
    {"ExtraWordInOneCommand", [] { return withAppHooks(R"(.hooks.Stop[0].hooks[0].command += " x")"); }, Cs::Hooks::Outdated},
    {"OldCurlHook", [] { return QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"curl -K ~/.config/brimtile/feed.curl"}]}]}})"); }, Cs::Hooks::Outdated},
    {"OnlyTheUsers", [] { return QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"say done"}]}]}})"); }, Cs::Hooks::None},
    {"HooksNotAnObject", [] { return QByteArray(R"({"hooks":"sh \"$HOME/.config/brimtile/send\""})"); }, Cs::Hooks::None},
    {"NonObjectInOneEvent", [] { return withAppHooks(R"(.hooks.Stop += [3])"); }, Cs::Hooks::Outdated},
};

class HooksState : public ::testing::TestWithParam<HooksCase> {};

TEST_P(HooksState, CountsTheAppsHooks)
{
    ASSERT_TRUE(realJQ());
    const auto json = parseJson(GetParam().settings());
    ASSERT_TRUE(json && json->is_object());
    // Just the "hooks" member is judged; settings without one would pass a null value.
    EXPECT_EQ(Cs::hooksState(json->value("hooks", Json())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HooksState, ::testing::ValuesIn(hooksCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClaudeCodeSetup, NamesAccountsFromTheirFiles)
{
    test::TempHome home;
    // An empty address in the home's own file must not win: the label for .claude comes from the
    // file inside that folder.
    home.write(".claude.json", R"({"oauthAccount":{"emailAddress":""}})");
    home.write(".claude/.claude.json", R"({"oauthAccount":{"emailAddress":"ana@x.com","organizationName":"ana@x.com's Organization"}})");
    home.write(".claude-w/.claude.json", R"({"oauthAccount":{"emailAddress":"ana@w.com","organizationName":"Firma"}})");
    home.write(".claude-e/.claude.json", R"({"oauthAccount":{"emailAddress":"e@x.com","organizationName":""}})");
    // The account is a string instead of an object here, which gives no label, just like the
    // folder that does not exist.
    home.write(".claude-n/.claude.json", R"({"oauthAccount":"ana"})");
    const Cs setup(home.path());
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {".claude", QStringLiteral("ana@x.com")},
        {".claude-w", QStringLiteral("ana@w.com · Firma")},
        {".claude-e", QStringLiteral("e@x.com")},
        {".claude-n", std::nullopt},
        {".claude-none", std::nullopt},
    };
    for (const auto &[folder, label] : cases)
        EXPECT_EQ(setup.accountName(folder), label) << folder;
}

TEST(ClaudeCodeSetup, FindsTheJqThatItsInstallCommandBrings)
{
    // The command the jq notices give names the system's package last; the
    // jq that package installs is found without help from PATH.
    const QStringList words = QString::fromLatin1(Cs::kInstallJQCommand).split(QLatin1Char(' '));
    // Checks the shape of the command first, since the last word is then taken as the package
    // name.
    ASSERT_EQ(words.mid(0, 3), (QStringList{"sudo", "apt", "install"}));
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), words.last()});
    // A missing dpkg, a timeout of ten seconds and a package that is not installed all skip the
    // test, as none of them says anything about findJQ.
    if (!dpkg.waitForFinished(10000) || dpkg.exitStatus() != QProcess::NormalExit || dpkg.exitCode() != 0)
        BRIMTILE_SKIP() << "the package " << words.last().toStdString() << " is not installed here";
    QString installed;
    for (const QString &line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QFileInfo file(line.trimmed());
        // dpkg -L lists folders too, and a folder can be called jq and count as executable, so
        // isFile is needed to pick the program.
        if (file.fileName() == QLatin1String("jq") && file.isFile() && file.isExecutable())
            installed = file.filePath();
    }
    ASSERT_FALSE(installed.isEmpty()) << "the package holds no jq program";

    const QByteArray path = qgetenv("PATH");
    // PATH is empty just for the one lookup and is put back before the expectation, so later tests
    // still find their programs.
    qputenv("PATH", "");
    const auto found = Cs::findJQ();
    qputenv("PATH", path);
    EXPECT_EQ(found, std::optional<QString>(installed));
}

// The key is the first 12 hex digits of the SHA-256 of the path, that is 6 of its 32 bytes.
// Changing the path or the length would detach saved commands from the settings that refer to
// them.
TEST(ClaudeCodeSetup, KeyIsTheStartOfTheSettingsPathsDigest)
{
    const QString path = QStringLiteral("/home/ana/.claude/settings.json");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(Cs::statuslineKey(path), digest.left(12));
}

// ---- Installing ----

TEST(ClaudeCodeSetup, InstallWritesPrivateFilesAndReadsTheTokenBack)
{
    // The last argument of install asks for the status line wrapper. The test goes through it off,
    // on, and off again with a wrapper already there.
    test::TempHome home;
    const Cs setup(home.path(), realJQ());
    const QString token = QStringLiteral("abcDEF_123-xyz");
    ASSERT_TRUE(setup.install(7273, token, false).ok());
    EXPECT_EQ(modeOf(setup.folder()), 0700u);
    // The token is stored in this file, so it is readable by the owner alone, while the scripts
    // need their execute bits.
    EXPECT_EQ(modeOf(setup.file("feed.curl")), 0600u);
    EXPECT_EQ(modeOf(setup.file("send")), 0755u);
    EXPECT_FALSE(home.exists(".config/brimtile/statusline.sh")) << "not asked for and not there before";
    EXPECT_EQ(home.read(".config/brimtile/feed.curl"), feedCurlConfig(7273, token).toUtf8());
    EXPECT_EQ(setup.token(), token);
    EXPECT_EQ(home.read(".config/brimtile/send"), hookScript(*realJQ()).toUtf8());
    EXPECT_EQ(home.read(".config/brimtile/claude-code.jq"), (claudeCodeFilter()->trimmed() + "\n").toUtf8());

    ASSERT_TRUE(setup.install(7274, token, true).ok());
    EXPECT_EQ(modeOf(setup.file("statusline.sh")), 0755u);
    QFile::remove(setup.file("statusline.sh"));
    // Stale content with the flag off: install must still bring an existing wrapper up to date,
    // because wrapped settings may be running it.
    home.write(".config/brimtile/statusline.sh", "old");
    ASSERT_TRUE(setup.install(7274, token, false).ok());
    EXPECT_EQ(home.read(".config/brimtile/statusline.sh"), statuslineScript().toUtf8()) << "an existing wrapper is rewritten";

    // Reading the token stops at the first character that cannot belong to one: of "ab+cd" just
    // "ab" is left. Letters, digits, underscore and hyphen are accepted, as the token used above
    // shows.
    home.write(".config/brimtile/feed.curl", "header = \"Authorization: Bearer ab+cd\"");
    EXPECT_EQ(setup.token(), QStringLiteral("ab"));
    QFile::remove(setup.file("feed.curl"));
    EXPECT_EQ(setup.token(), std::nullopt);
}

// A file of the app's folder that has another hard link is rewritten in
// place, so both names see it, and still gets its own mode.
struct HardLinkedFileCase {
    // A file name in the app's folder and the mode that install must leave it with.
    const char *file;
    unsigned mode;
};

class ClaudeCodeHardLinkedFile : public ::testing::TestWithParam<HardLinkedFileCase> {};

TEST_P(ClaudeCodeHardLinkedFile, GetsItsModeWhenRewrittenInPlace)
{
    test::TempHome home;
    const Cs setup(home.path(), realJQ());
    home.write("elsewhere/copy", "old");
    const QString file = setup.file(GetParam().file);
    hardLink(home.file("elsewhere/copy"), file);
    // 0644 differs from all the expected modes. Writing in place keeps the mode a file has, so the
    // test passes only if install sets the mode itself.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    ASSERT_TRUE(setup.install(7272, "tok", true).ok());
    EXPECT_EQ(modeOf(file), GetParam().mode);
    // Needed beside the next check, which would also hold if nothing had been written, as both
    // names would still read "old".
    EXPECT_NE(home.read("elsewhere/copy"), "old");
    EXPECT_EQ(home.read("elsewhere/copy"), test::readFile(file)) << "rewritten in place";
}

const HardLinkedFileCase hardLinkedFileCases[] = {
    {"feed.curl", 0600},
    {"send", 0755},
    {"statusline.sh", 0755},
};

INSTANTIATE_TEST_SUITE_P(Table, ClaudeCodeHardLinkedFile, ::testing::ValuesIn(hardLinkedFileCases),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "feed.curl" becomes "feed_curl".
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Pins down line counts and quoting, which the programs that read these texts depend on.
TEST(ClaudeCodeSetup, ScriptTextsHaveTheirShape)
{
    const QString curl = feedCurlConfig(7272, QString(43, QLatin1Char('a')));
    // Five line breaks and none at the end make six lines.
    EXPECT_EQ(curl.count('\n'), 5);
    EXPECT_TRUE(curl.startsWith("url = \"http://127.0.0.1:7272/api/v1/feed\"\n"));
    EXPECT_FALSE(curl.endsWith('\n'));
    const QStringList send = hookScript("jq").split('\n');
    // Splitting gives five parts with an empty last one, so the script has four lines and ends
    // with a line break.
    ASSERT_EQ(send.size(), 5);
    EXPECT_TRUE(send[3].startsWith("\"jq\" -c --arg pasta"));
    EXPECT_EQ(send[4], "");
    EXPECT_EQ(statuslineScript().count('\n'), 9);
    // Inside double quotes the shell would end the word at a quote and expand a dollar, so both
    // must be escaped: x"$y becomes x\"\$y.
    EXPECT_TRUE(hookScript("/opt/x\"$y/jq").contains("\"/opt/x\\\"\\$y/jq\" -c")) << "the path stays one word";
}

// The third constructor argument points at a filter file that does not exist. The filter has to be
// checked before the first write, since not even the folder may appear.
TEST(ClaudeCodeSetup, InstallWithoutFilterWritesNothing)
{
    test::TempHome home;
    const Cs setup(home.path(), realJQ(), home.file("no-filter.jq"));
    const Status installed = setup.install(7272, "t", true);
    ASSERT_FALSE(installed);
    EXPECT_EQ(Cs::problemOf(installed.error()), Cs::Problem::NoFilter);
    EXPECT_FALSE(home.exists(".config/brimtile"));
}

// ---- Connecting and disconnecting ----

struct Connected {
    // Must be declared before `setup`, whose initialiser takes the path from it; members are built
    // in this order.
    test::TempHome home;
    Cs setup{home.path(), realJQ()};

    // Runs discovery again on each call, so it shows the files as they are now. An index beyond
    // the list gives a default Place instead of failing.
    Cs::Place place(int index = 0) const { return setup.places().value(index); }
    QString settings() const { return home.file(".claude/settings.json"); }
    // Settings in hard/a.json, hard-linked as the settings of .claude-h.
    void hardLinkedSettings(const QByteArray &bytes) const
    {
        home.write("hard/a.json", bytes);
        hardLink(home.file("hard/a.json"), home.file(".claude-h/settings.json"));
    }
};

// Full round trip from a folder without settings. install comes before connect, because the
// settings will refer to the files it writes.
TEST(ClaudeCodeConnect, PlaceWithoutSettingsGetsBothPartsAndLosesThemAgain)
{
    Connected c;
    c.home.mkdir(".claude");
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    const auto outcome = c.setup.connect(c.place(), true, true);
    EXPECT_EQ(outcome, (Cs::Outcome{c.settings(), {Change::StatuslineWrapped, Change::HooksAdded}}));
    const QString key = Cs::statuslineKey(c.settings());
    const Json settings = *c.home.json(".claude/settings.json");
    EXPECT_EQ(settings["statusLine"], Json({{"type", "command"}, {"command", statuslineCommand(key).toStdString()}}));
    EXPECT_EQ(settings["hooks"].size(), 9u);
    EXPECT_FALSE(c.home.exists(".claude/settings.json.antes-do-brimtile")) << "nothing to back up";
    EXPECT_TRUE(c.home.exists(".config/brimtile/statusline/" + key));
    // The saved command is empty because there was no status line before. The file exists all the
    // same, under the key that the wrapped command carries.
    EXPECT_EQ(c.home.read(".config/brimtile/statusline/" + key), "");
    EXPECT_EQ(modeOf(c.setup.statuslineFolder()), 0700u);
    EXPECT_EQ(c.place().statusline.kind, Kind::Wrapped);
    EXPECT_EQ(c.place().hooks, Cs::Hooks::Current);

    const auto outcomes = c.setup.disconnect();
    EXPECT_EQ(outcomes, (QList<Cs::Outcome>{{c.settings(), {Change::StatuslineRestored, Change::HooksRemoved}}}));
    // Both members are gone, not left behind empty, and the created file stays as an empty object.
    // With no place connected any more, the app's folder goes as well.
    EXPECT_EQ(*c.home.json(".claude/settings.json"), Json::object());
    EXPECT_FALSE(c.home.exists(".config/brimtile"));
}

// Round trip with the user's own status line, hook and file mode, plus a second connect that must
// change nothing.
TEST(ClaudeCodeConnect, OwnStatusLineIsKeptBackedUpAndRestored)
{
    Connected c;
    c.home.write("bin/line.sh", "#!/bin/sh\necho mine\n", test::kExecutable);
    const QByteArray original = R"({
  "env": {"N": 10, "F": 1.5},
  "statusLine": {"type": "command", "command": "sh ~/bin/line.sh", "padding": 2},
  "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}]}
})";
    c.home.write(".claude/settings.json", original);
    ::chmod(QFile::encodeName(c.settings()).constData(), 0640);
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());

    EXPECT_EQ(c.setup.connect(c.place(), true, true).changes, (QList<Change>{Change::StatuslineWrapped, Change::HooksAdded}));
    const QString key = Cs::statuslineKey(c.settings());
    // The command is saved exactly as written, with the tilde unexpanded and no line break added.
    EXPECT_EQ(c.home.read(".config/brimtile/statusline/" + key), "sh ~/bin/line.sh");
    EXPECT_EQ(c.home.read(".claude/settings.json.antes-do-brimtile"), original);
    // The mode 0640 must carry over to both the backup and the edited file, so neither becomes
    // readable to more users than before.
    EXPECT_EQ(modeOf(c.settings() + ".antes-do-brimtile"), 0640u);
    EXPECT_EQ(modeOf(c.settings()), 0640u);
    const Json edited = *c.home.json(".claude/settings.json");
    EXPECT_EQ(edited["statusLine"]["padding"], 2);
    // The user's hook stays first in its event; the app's entry comes after it.
    EXPECT_EQ(edited["hooks"]["Stop"][0]["hooks"][0]["command"], "notify-send done");

    const QByteArray connectedBytes = c.home.read(".claude/settings.json");
    // A second connect reports what it found instead of an empty list, and the bytes are compared
    // to show that the file was not even reformatted.
    EXPECT_EQ(c.setup.connect(c.place(), true, true).changes,
              (QList<Change>{Change::StatuslineAlreadyWrapped, Change::HooksAlreadyThere}));
    EXPECT_EQ(c.home.read(".claude/settings.json"), connectedBytes) << "nothing to do, nothing written";

    c.setup.disconnect();
    // Compared as parsed values, because jq lays the text out in its own way.
    EXPECT_EQ(plain(c.home.read(".claude/settings.json")), plain(original));
    EXPECT_EQ(c.home.read(".claude/settings.json.antes-do-brimtile"), original) << "the first backup is never replaced";
}

// Settings or a jq that make an edit impossible to do faithfully.
struct RefusedCase {
    const char *name;
    QByteArray settings;
    QString jqScript; // a stand-in jq; empty for the real one
};

// The first two rows fail on the input itself. The next three hold numbers a double cannot keep:
// near 12345678901234567890 doubles lie 2048 apart, so the value would be rounded. The rest
// replace jq, and each breaks one expectation of its output: exit status, presence, a single
// document, an object, and no member lost.
const RefusedCase refusedCases[] = {
    {"Damaged", "{\"statusLine\": ", {}},
    {"Array", "[]", {}},
    {"NumberJqWouldChange", R"({"env":{"ID":12345678901234567890}})", {}},
    {"IntegerBeyond64BitsJqWouldRound", R"({"env":{"ID":12345678901234567890123}})", {}},
    {"LongDecimalJqWouldRound", R"({"model":"opus","pi":[3.14159265358979323846]})", {}},
    {"JqFails", "{}", "#!/bin/sh\nexit 3\n"},
    {"JqPrintsNothing", "{}", "#!/bin/sh\nexit 0\n"},
    {"JqPrintsTwoObjects", "{}", "#!/bin/sh\necho '{}'\necho '{}'\n"},
    {"JqPrintsAnArray", "{}", "#!/bin/sh\necho '[]'\n"},
    {"JqDropsAMember", R"({"model":"opus"})", "#!/bin/sh\necho '{\"statusLine\":{}}'\n"},
};

class ClaudeCodeRefused : public ::testing::TestWithParam<RefusedCase> {};

// Whatever the reason, the outcome is the same: NotJSON, unchanged bytes and no backup left lying
// around.
TEST_P(ClaudeCodeRefused, LeavesTheFileAsItWas)
{
    Connected c;
    c.home.write(".claude/settings.json", GetParam().settings);
    std::optional<QString> jq = realJQ();
    if (!GetParam().jqScript.isEmpty()) {
        c.home.write("fake/jq", GetParam().jqScript.toUtf8(), test::kExecutable);
        jq = c.home.file("fake/jq");
    }
    const Cs setup(c.home.path(), jq);
    ASSERT_TRUE(setup.install(7272, "tok", true).ok());
    EXPECT_EQ(setup.connect(setup.places().value(0), true, true).changes, QList<Change>{Change::NotJSON});
    EXPECT_EQ(c.home.read(".claude/settings.json"), GetParam().settings);
    EXPECT_FALSE(c.home.exists(".claude/settings.json.antes-do-brimtile"));
}

INSTANTIATE_TEST_SUITE_P(Table, ClaudeCodeRefused, ::testing::ValuesIn(refusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The counterpart to the refused numbers: these change their spelling but not their value. 1e20 is
// past 64 bits, yet a double holds it exactly, so 100000000000000000000 is accepted where
// 12345678901234567890123 is not.
TEST(ClaudeCodeConnect, NumbersJqOnlyWritesDifferentlyAreKept)
{
    Connected c;
    c.home.write(".claude/settings.json", R"({"env":{"F":1.0,"E":1e2,"B":100000000000000000000,"D":0.1,"Z":-0}})");
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    EXPECT_EQ(c.setup.connect(c.place(), false, true).changes, QList<Change>{Change::HooksAdded});
    const Json edited = *c.home.json(".claude/settings.json");
    EXPECT_EQ(edited["env"], Json::parse(R"({"F":1,"E":100,"B":1e20,"D":0.1,"Z":0})"));
}

TEST(ClaudeCodeConnect, LinkedSettingsStayLinked)
{
    Connected c;
    c.home.write("dotfiles/claude.json", "{}");
    link(c.home.file("dotfiles/claude.json"), c.settings());
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    const auto outcome = c.setup.connect(c.place(), true, false);
    // The outcome names the link's target. Replacing the path in the home instead would turn the
    // link into a plain file and leave the dotfiles copy behind.
    EXPECT_EQ(outcome.place, c.home.file("dotfiles/claude.json"));
    EXPECT_TRUE(QFileInfo(c.settings()).isSymLink());
    EXPECT_TRUE(c.home.json("dotfiles/claude.json")->contains("statusLine"));
}

TEST(ClaudeCodeConnect, HardLinkedSettingsAreEditedInPlace)
{
    Connected c;
    c.hardLinkedSettings("{}");
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    const auto places = c.setup.places();
    // hard/a.json is not in a configuration folder, so the two names make one place. Hard links
    // have no target to follow; the edit has to go into the shared inode.
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(c.setup.connect(places[0], false, true).changes, QList<Change>{Change::HooksAdded});
    EXPECT_TRUE(c.home.json("hard/a.json")->contains("hooks")) << "both names see the edit";
}

// Forces a write in place to fail halfway. There is no untouched old file to fall back on then, so
// connect must write the original bytes back itself.
TEST(ClaudeCodeConnect, FailedInPlaceWriteOfHardLinkedSettingsPutsTheBytesBack)
{
    Connected c;
    const QByteArray original = R"({"model":"opus","env":{"A":"1"}})";
    c.hardLinkedSettings(original);
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    const auto places = c.setup.places();
    ASSERT_EQ(places.size(), 1);

    // Files of this process may grow to a little more than the settings:
    // the settings with the nine hooks are cut short while being written.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The signal's default action ends the process. Ignored, it lets the write fail with an error
    // that connect can handle.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The original has 32 bytes, so the limit is 52: enough to put the original back, too little
    // for nine hooks. Lowering just the soft limit allows it to be raised again afterwards.
    small.rlim_cur = rlim_t(original.size() + 20);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit covers the whole process, so it is lifted right after this call, before the
    // expectations can write anything.
    const auto outcome = c.setup.connect(places[0], false, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(outcome.changes, QList<Change>{Change::NotJSON});
    EXPECT_EQ(c.home.read("hard/a.json"), original);
    EXPECT_EQ(c.home.read(".claude-h/settings.json"), original);
}

// On a full disk the settings keep their bytes, whether they are replaced
// through a new file or, hard-linked, rewritten in place; the edit goes
// through once there is room again.
TEST(ClaudeCodeConnect, FullDiskLeavesTheSettingsAsTheyWere)
{
    // Without such a file system there is nothing to fill, and the test ends here with no checks
    // made.
    const auto tmpfs = test::smallTmpfs(512);
    if (!tmpfs)
        return;
    // Nearly one page of its own, so that the edited file needs more room.
    const QByteArray original = R"({"model":"opus","env":{"NOTE":")" + QByteArray(4000, 'k') + R"("}})";
    for (const bool hardLinked : {false, true}) {
        // Each round has its own home on the same small file system, so the second does not meet
        // files the first has edited.
        const QString home = *tmpfs + (hardLinked ? QStringLiteral("/linked") : QStringLiteral("/plain"));
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString other = home + QStringLiteral("/other.json");
        test::writeFile(settings, original);
        if (hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(settings).constData(), QFile::encodeName(other).constData()), 0);
        }
        const Cs setup(home, realJQ());
        ASSERT_TRUE(setup.install(7272, "tok", true).ok());

        // Filled after install, so that the edit is what runs out of room, not the setup.
        const QString filler = test::fillFileSystem(*tmpfs);
        // Just says that the hooks were not reported as added; which change is reported instead is
        // left open. The bytes below are what counts.
        EXPECT_NE(setup.connect(setup.places().value(0), false, true).changes, QList<Change>{Change::HooksAdded});
        EXPECT_EQ(test::readFile(settings), original) << "hard linked: " << hardLinked;
        if (hardLinked) {
            EXPECT_EQ(test::readFile(other), original);
        }

        // Freeing the room and connecting again shows that the failed attempt left nothing that
        // blocks a later one.
        ASSERT_TRUE(QFile::remove(filler));
        EXPECT_EQ(setup.connect(setup.places().value(0), false, true).changes, QList<Change>{Change::HooksAdded});
        const Json edited = plain(test::readFile(settings));
        EXPECT_EQ(edited["model"], "opus");
        EXPECT_TRUE(edited.contains("hooks"));
        if (hardLinked) {
            EXPECT_EQ(test::readFile(other), test::readFile(settings));
        }
    }
}

// The place was read while the settings were still empty. If connect trusted it, an empty command
// would be saved and the user's "echo new" would be lost on disconnect.
TEST(ClaudeCodeConnect, ConnectDecidesFromTheFileAsItIsNow)
{
    Connected c;
    c.home.write(".claude/settings.json", "{}");
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    const Cs::Place stale = c.place();
    c.home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"echo new"}})");
    EXPECT_EQ(c.setup.connect(stale, true, false).changes, QList<Change>{Change::StatuslineWrapped});
    EXPECT_EQ(c.home.read(".config/brimtile/statusline/" + Cs::statuslineKey(c.settings())), "echo new");
}

// Two wrapped places and a disconnect that can edit neither of them, followed by one that can.
TEST(ClaudeCodeDisconnect, UnfinishedDisconnectKeepsWhatWrappedPlacesNeed)
{
    Connected c;
    c.home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"echo mine"}})");
    c.home.write(".claude-w/settings.json", "{}");
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    for (const auto &place : c.setup.places())
        c.setup.connect(place, true, true);

    // Without jq nothing can be edited: nothing may break either.
    const Cs noJQ(c.home.path(), std::nullopt);
    // The order of trust here: feed.curl goes even though the edits fail, which stops the posting,
    // but the scripts and saved commands stay because the settings still run them.
    const auto outcomes = noJQ.disconnect();
    EXPECT_EQ(outcomes.size(), 2);
    for (const auto &outcome : outcomes)
        EXPECT_EQ(outcome.changes, QList<Change>{Change::NotJSON});
    EXPECT_FALSE(c.home.exists(".config/brimtile/feed.curl")) << "nothing is posted any more";
    EXPECT_TRUE(c.home.exists(".config/brimtile/statusline.sh"));
    EXPECT_TRUE(c.home.exists(".config/brimtile/send"));
    EXPECT_EQ(c.home.read(".config/brimtile/statusline/" + Cs::statuslineKey(c.settings())), "echo mine");

    // Finishes the job with jq, although feed.curl is already gone: the restoring relies on the
    // settings and the saved commands, not on the token.
    c.setup.disconnect();
    EXPECT_EQ(*c.home.json(".claude/settings.json"),
              Json::parse(R"({"statusLine":{"type":"command","command":"echo mine"}})"));
    EXPECT_EQ(*c.home.json(".claude-w/settings.json"), Json::object());
    EXPECT_FALSE(c.home.exists(".config/brimtile"));
}

// Restoring must look up the saved command under the key written in the settings, not under one
// computed from the path.
TEST(ClaudeCodeDisconnect, KeyComesFromTheInstalledCommand)
{
    Connected c;
    c.home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"echo mine","padding":1}})");
    ASSERT_TRUE(c.setup.install(7272, "tok", true).ok());
    c.setup.connect(c.place(), true, false);
    // The same file reached through another home path gives another key.
    const QString oldKey = Cs::statuslineKey(c.settings());
    const QString moved = c.home.file(".claude/settings.json");
    Json settings = *c.home.json(".claude/settings.json");
    ASSERT_EQ(settings["statusLine"]["command"], statuslineCommand(oldKey).toStdString());
    // Renames the saved command to another key of the usual 12 characters. Together with the
    // changed settings below, the key computed from the path now leads to no file, so a lookup by
    // path would lose "echo mine" and its padding.
    QFile::rename(c.home.file(".config/brimtile/statusline/" + oldKey), c.home.file(".config/brimtile/statusline/aaaaaaaaaaaa"));
    settings["statusLine"]["command"] = statuslineCommand("aaaaaaaaaaaa").toStdString();
    c.home.write(".claude/settings.json", QByteArray::fromStdString(settings.dump()));
    c.setup.disconnect();
    EXPECT_EQ(c.home.json(".claude/settings.json").value()["statusLine"],
              Json::parse(R"({"type":"command","command":"echo mine","padding":1})"));
    EXPECT_EQ(moved, c.settings());
}

// No install here: disconnect also has to clean up after the older way of posting, where a line
// stood in the user's own script.
TEST(ClaudeCodeDisconnect, RemovesTheOldLineFromTheUsersScript)
{
    Connected c;
    // Adds the old line a second time, at the end, so removing just the first match would fail the
    // comparison below.
    c.home.write("dotfiles/line.sh", kUserScriptWithOldLine + kOldScriptLine.toUtf8() + "\n", test::kExecutable);
    link(c.home.file("dotfiles/line.sh"), c.home.file("bin/line.sh"));
    c.home.write(".claude/settings.json", R"({"statusLine":{"type":"command","command":"sh ~/bin/line.sh"}})");
    ASSERT_EQ(c.place().statusline.kind, Kind::SendsByItself);
    const auto outcomes = c.setup.disconnect();
    EXPECT_EQ(outcomes, (QList<Cs::Outcome>{{c.settings(), {Change::ScriptLineRemoved}}}));
    EXPECT_EQ(c.home.read("bin/line.sh"), "#!/bin/sh\ninput=$(cat)\necho hi\n");
    EXPECT_TRUE(QFileInfo(c.home.file("bin/line.sh")).isSymLink()) << "the user's link stays";
    // The mode is read from the link's target: the rewritten script must keep its execute bits or
    // the status line could not run it directly.
    EXPECT_EQ(modeOf(c.home.file("dotfiles/line.sh")), 0750u);
    EXPECT_EQ(c.place().statusline.kind, Kind::Wrappable);
}

// Walks through the checks of update in order, removing one obstacle at a time, and then updates
// twice.
TEST(ClaudeCodeUpdate, ChecksFirstThenUpdatesOutdatedHooksWithABackup)
{
    Connected c;
    const QByteArray old = R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"curl -K ~/.config/brimtile/feed.curl"}]}]}})";
    c.home.write(".claude/settings.json", old);

    // Neither jq nor a token is available here, so the answer shows which check comes first. The
    // next line has jq and therefore gets as far as the missing token.
    EXPECT_EQ(Cs::problemOf(Cs(c.home.path()).update().error()), Cs::Problem::NoJQ) << "checked before the token";
    EXPECT_EQ(Cs::problemOf(c.setup.update().error()), Cs::Problem::NotConnected);
    ASSERT_TRUE(c.setup.install(7272, "tok", false).ok());
    const Cs noFilter(c.home.path(), realJQ(), c.home.file("none.jq"));
    EXPECT_EQ(Cs::problemOf(noFilter.update().error()), Cs::Problem::NoFilter);

    // Removed so that its return proves that update rewrites the app's files as well as the
    // settings.
    QFile::remove(c.setup.file("send"));
    auto result = c.setup.update();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, (QList<Cs::Outcome>{{c.settings(), {Change::HooksUpdated}}}));
    EXPECT_TRUE(c.home.exists(".config/brimtile/send"));
    // The update's backup has its own suffix, so it cannot collide with the one connect keeps from
    // before the first edit.
    EXPECT_EQ(c.home.read(".claude/settings.json.antes-da-atualizacao"), old);
    EXPECT_EQ(c.place().hooks, Cs::Hooks::Current);
    result = c.setup.update();
    ASSERT_TRUE(result.ok());
    // A place that is already current is left out of the list altogether, unlike connect, which
    // reports HooksAlreadyThere.
    EXPECT_TRUE(result->isEmpty());
}

} // namespace
