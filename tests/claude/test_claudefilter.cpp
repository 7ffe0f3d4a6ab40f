// The bundled claude-code.jq, run by the real jq on Claude Code's documented
// inputs; its output goes through the real feed store's checks.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "claude/claudeagents.h"
#include "claude/claudecodescripts.h"
#include "claude/claudecodesetup.h"
#include "claudetesting.h"
#include "feeds/feedstore.h"
#include "platform/fake/fakeclock.h"

using namespace brimtile;

namespace {

// Runs the filter the way the scripts need it, with the account's folder as a named argument. The
// result is empty when jq is missing, exits with an error or prints something that is not JSON.
std::optional<Json> runFilter(const QByteArray &input, const QString &folder, QByteArray *raw = nullptr)
{
    const auto jq = ClaudeCodeSetup::findJQ();
    if (!jq)
        return std::nullopt;
    const test::ProgramRun run = test::runProgram(
        *jq, {"-c", "--arg", "pasta", folder, "-f", defaultFilterPath()}, input);
    // Stored before the exit code is checked, so that a failing test can still print what jq
    // wrote.
    if (raw)
        *raw = run.out;
    if (run.exitCode != 0)
        return std::nullopt;
    return parseJson(run.out);
}

// What the deck shows for the window: the posted percentage and reset time.
std::optional<double> resetSeconds(const Json &value)
{
    // Reset times come in two forms: a number, taken as seconds, or an ISO date. A date of
    // 1700000000500 milliseconds becomes 1700000000.5. Text that is no date, and other types, give
    // no value, and then the item must have no "until".
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const QDateTime date = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
        if (date.isValid())
            return date.toMSecsSinceEpoch() / 1000.0;
    }
    return std::nullopt;
}

struct FixtureCase {
    const char *name;
    const char *file;
    const char *state; // the session state a hook reports; "" for the status line
};

// A failed tool leaves the session working, because the turn goes on, while a failed stop ends it
// as done.
const FixtureCase fixtureCases[] = {
    {"StatuslineBeforeFirstCall", "statusline-first.json", ""},
    {"StatuslineFiveHourOnly", "statusline-later.json", ""},
    {"StatuslineBothWindowsIsoDates", "statusline-full.json", ""},
    {"SessionStart", "hook-sessionstart.json", "idle"},
    {"UserPromptSubmit", "hook-userpromptsubmit.json", "working"},
    {"PreToolUse", "hook-pretooluse.json", "working"},
    {"PostToolUseFailure", "hook-posttoolusefailure.json", "working"},
    {"Stop", "hook-stop.json", "done"},
    {"StopFailure", "hook-stopfailure.json", "done"},
    {"Notification", "hook-notification.json", "waiting"},
    {"SessionEnd", "hook-sessionend.json", "ended"},
};

class FilterOnFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FilterOnFixture, MakesOneValidPostOfTheGroup)
{
    const FixtureCase &c = GetParam();
    const QByteArray input = test::fixture(QString::fromLatin1(c.file));
    // Taken without a check, so each fixture has to be valid JSON.
    const Json in = *parseJson(input);
    test::TempHome home;
    QByteArray raw;
    // Read before jq starts, so the time in the report cannot properly lie before it.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // The capital letter makes the filter's account naming do some work; a plain lower-case folder
    // would pass even if the filter copied the name as it is.
    const auto post = runFilter(input, home.file(".claude-Work"), &raw);
    ASSERT_TRUE(post) << raw.constData();
    EXPECT_FALSE(raw.contains("PRIVATE")) << "prompts, tool inputs and messages stay private";
    EXPECT_EQ(raw.count('\n'), 1) << "one compact line";

    EXPECT_EQ((*post)["source"], ClaudeAgents::accountID(".claude-Work").toStdString());
    EXPECT_EQ((*post)["group"]["id"], "claude-code");
    ASSERT_TRUE((*post)["items"].is_array());

    if (std::string(c.state).empty()) {
        // A status line post must leave the activity out altogether, not send an empty one.
        EXPECT_FALSE(post->contains("activity"));
        // Each window present with a number gives its item, with its value
        // and reset time; absent or null ones give none.
        const std::pair<const char *, Json> windows[] = {
            {"5h", in.value("/rate_limits/five_hour"_json_pointer, Json())},
            {"7d", in.value("/rate_limits/seven_day"_json_pointer, Json())},
            {"contexto", in.value("/context_window"_json_pointer, Json())},
        };
        for (const auto &[id, window] : windows) {
            const Json *item = nullptr;
            for (const Json &candidate : (*post)["items"]) {
                if (candidate["id"] == id)
                    item = &candidate;
            }
            // The key is looked for before it is read, because reading a missing key of a constant
            // JSON object is undefined behaviour in this library.
            const bool hasValue = window.is_object() && window.contains("used_percentage")
                && window["used_percentage"].is_number();
            // Checks both directions: a window with a number must have its item, and one without
            // must not. Stopping here also keeps a null item from being used below.
            ASSERT_EQ(item != nullptr, hasValue) << id;
            if (!item)
                continue;
            EXPECT_EQ((*item)["kind"], "percent");
            EXPECT_DOUBLE_EQ((*item)["value"].get<double>(), window["used_percentage"].get<double>()) << id;
            const auto reset = window.contains("resets_at") ? resetSeconds(window["resets_at"]) : std::nullopt;
            // "until" must be there exactly when the reset time can be read; the assertion also
            // guards the read that follows.
            ASSERT_EQ(item->contains("until"), reset.has_value()) << id;
            if (reset) {
                // The tolerance of a millisecond covers the rounding of dates turned into
                // fractional seconds.
                EXPECT_NEAR((*item)["until"].get<double>(), *reset, 0.001) << id;
            }
        }
    } else {
        // A hook post still carries the items key, as an empty list.
        EXPECT_EQ((*post)["items"], Json::array());
        ASSERT_TRUE(post->contains("activity"));
        const Json &activity = (*post)["activity"];
        EXPECT_EQ(activity["id"], in["session_id"]);
        EXPECT_EQ(activity["state"], c.state);
        EXPECT_GT(activity["ttl"].get<double>(), 0);
        // The second of slack allows for times in whole seconds: with before at 100.7, a report
        // stamped 100 still passes the limit of 99.7.
        EXPECT_GE(activity["at"].get<double>(), before - 1) << "reports carry the time they were made";
        // The expected label comes from the app's own function, so the filter and the app must
        // shorten a folder alike. When the function gives no label, the key has to be missing.
        const auto label = ClaudeAgents::folderLabel(QString::fromStdString(in["cwd"].get<std::string>()));
        EXPECT_EQ(activity.contains("label"), label.has_value());
        if (label) {
            EXPECT_EQ(activity["label"], label->toStdString());
        }
    }

    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    // The store gets the raw bytes from jq, not the value parsed above, so its own parsing and
    // limits are tested as well.
    EXPECT_EQ(store.apply(raw), FeedStore::PostResult::Accepted) << raw.constData();
    ASSERT_EQ(store.sources().size(), 1);
    EXPECT_TRUE(store.sources().first().inGroup("claude-code"));
}

INSTANTIATE_TEST_SUITE_P(Table, FilterOnFixture, ::testing::ValuesIn(fixtureCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct OddCase {
    const char *name;
    const char *input;
};

// Three kinds of trouble: input that is no object, known keys with the wrong type, and events or
// session ids the filter cannot use. The newline case writes the JSON escape, so jq sees a real
// line break at the end of the id; a pattern that ends in $ can let such an id through.
const OddCase oddCases[] = {
    {"Array", "[]"},
    {"Null", "null"},
    {"Text", "\"status\""},
    {"EmptyObject", "{}"},
    {"WrongShapes", R"({"rate_limits":"x","context_window":[1],"model":3,"session_id":7})"},
    {"NullWindows", R"({"rate_limits":{"five_hour":null,"seven_day":{"used_percentage":null}},"context_window":null})"},
    {"UnreadableNumbers", R"({"rate_limits":{"five_hour":{"used_percentage":"much","resets_at":"tomorrow"}}})"},
    {"OldStatusEvent", R"({"hook_event_name":"Status","context_window":{"used_percentage":5}})"},
    {"UnknownEvent", R"({"hook_event_name":"PreCompact","session_id":"abc"})"},
    {"EventNotText", R"({"hook_event_name":42,"session_id":"abc"})"},
    {"BadSessionId", R"({"hook_event_name":"Stop","session_id":"has space"})"},
    {"SessionIdWithNewline", "{\"hook_event_name\":\"Stop\",\"session_id\":\"abc\\n\"}"},
    {"LongSessionId", R"({"hook_event_name":"Stop","session_id":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})"},
    {"NoSessionId", R"({"hook_event_name":"SessionStart","cwd":"/tmp/x"})"},
    {"HugeModelName", R"({"model":{"display_name":"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"}})"},
};

class FilterOnOddInput : public ::testing::TestWithParam<OddCase> {};

// The scripts run unattended, so odd input must still end in exit code 0 and one post the store
// accepts, not in an error.
TEST_P(FilterOnOddInput, NeverFailsAndStaysValid)
{
    test::TempHome home;
    QByteArray raw;
    const auto post = runFilter(GetParam().input, home.file(".claude"), &raw);
    ASSERT_TRUE(post) << raw.constData();
    // The source comes from the folder argument alone, so it is right even when the input is null
    // or an array.
    EXPECT_EQ((*post)["source"], "principal");
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    EXPECT_EQ(store.apply(raw), FeedStore::PostResult::Accepted) << raw.constData();
}

INSTANTIATE_TEST_SUITE_P(Table, FilterOnOddInput, ::testing::ValuesIn(oddCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The account naming exists twice, in the jq filter and in ClaudeAgents::accountID. If they drift
// apart, one account shows up under two sources, so a change to either has to be made in both.
TEST(ClaudeFilter, SourceIsTheAccountIdOfThePoller)
{
    // The names cover other separators, capitals, accents, other scripts, an empty suffix, a long
    // one, and one that spells the default account's own id.
    const char *folders[] = {".claude", ".claude-work", ".claude_Trabalho", ".claude-Cliente X", ".claude-",
                             ".claude-principal", ".claude-Work", ".claudeX", ".claude-ÁB ção", ".claude..--x",
                             ".claude-abcdefghijklmnopqrstuvwxyz0123456789", ".claude-a.b@c_d", ".claude-日本"};
    test::TempHome home;
    for (const char *folder : folders) {
        const QString name = QString::fromUtf8(folder);
        // The folder may be given with a slash at the end; the expected id is computed without it,
        // so the slash must make no difference.
        for (const QString &suffix : {QString(), QStringLiteral("/")}) {
            const auto post = runFilter("{}", home.file(name) + suffix);
            ASSERT_TRUE(post) << folder;
            EXPECT_EQ(QString::fromStdString((*post)["source"].get<std::string>()), ClaudeAgents::accountID(name))
                << folder << suffix.toStdString();
        }
    }
    // The names the system is known by.
    EXPECT_EQ(ClaudeAgents::accountID(".claude"), "principal");
    // The loop above only shows that both sides agree, which they could also do on a wrong name.
    // These fixed values pin the result itself.
    EXPECT_EQ(ClaudeAgents::accountID(".claude-work"), "work");
    EXPECT_EQ(ClaudeAgents::accountID(".claude_Trabalho"), "trabalho");
    EXPECT_EQ(ClaudeAgents::accountID(".claude-Cliente X"), "cliente-x");
}

TEST(ClaudeFilter, HoldsTheLabelLiteralsAndLocalisesEveryOccurrence)
{
    const auto bundled = claudeCodeFilter();
    ASSERT_TRUE(bundled);
    // Localising replaces these literals in the filter's text. A label reworded in the filter but
    // not in the table would no longer be found and would stay in Portuguese.
    for (const FilterLabel &label : kFilterLabels)
        EXPECT_TRUE(bundled->contains(QString::fromUtf8(label.literal))) << label.literal;

    QTemporaryDir dir;
    const QString path = dir.filePath("filter.jq");
    // One label appears twice, and the text ends in two newlines; both have to come back exactly
    // as written.
    const QByteArray text = "{label: \"Uso em 5h\"} + {label: \"Uso em 5h\"} + {short: \"Semana\"}\n\n";
    test::writeFile(path, text);
    EXPECT_EQ(claudeCodeFilter(path), QString::fromUtf8(text)) << "in Portuguese every replacement equals its literal";
    // Neither byte can occur in UTF-8. The file is refused as a whole, so no filter with replaced
    // characters can reach jq.
    test::writeFile(path, QByteArray("\xff\xfe label"));
    EXPECT_FALSE(claudeCodeFilter(path)) << "not UTF-8";
    EXPECT_FALSE(claudeCodeFilter(dir.filePath("missing.jq")));
}

} // namespace
