#pragma once

// What Brimtile relies on of Claude Code, the command-line tool: where its
// configuration lives, the members of its files that the app reads or edits,
// where its executable is found and what `claude agents --json` prints.
// Everything else about Claude Code is left alone.

#include <array>
#include <optional>
#include <string_view>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace brimtile::claudecode {

// One of the texts below as a QString.
inline QString text(std::string_view fact)
{
    return QString::fromUtf8(fact.data(), qsizetype(fact.size()));
}

// Configuration folders.

// The folder in the home folder; the folders beside it whose names begin with
// this text are configuration folders too.
inline constexpr std::string_view kConfigFolderName = ".claude";
inline constexpr std::string_view kConfigFolderPrefix = ".claude";
// The environment variable that selects the folder of a session.
inline constexpr std::string_view kConfigDirVariable = "CLAUDE_CONFIG_DIR";

// settings.json of a configuration folder.
inline constexpr std::string_view kSettingsFileName = "settings.json";
namespace settings {
inline constexpr std::string_view kStatusLine = "statusLine";     // object
inline constexpr std::string_view kStatusLineCommand = "command"; // text Claude Code runs as its status line
inline constexpr std::string_view kStatusLineType = "type";
inline constexpr std::string_view kHooks = "hooks";     // event name → list of groups
inline constexpr std::string_view kMatcher = "matcher"; // optional, in a group
inline constexpr std::string_view kGroupHooks = "hooks"; // list of hook objects, in a group
inline constexpr std::string_view kHookType = "type";
inline constexpr std::string_view kHookCommand = "command";
inline constexpr std::string_view kHookAsync = "async";
inline constexpr std::string_view kCommandType = "command"; // the value of "type"
} // namespace settings

// .claude.json: for ".claude" it lives in the home folder, else inside
// ".claude"; for any other configuration folder it lives inside that folder.
inline constexpr std::string_view kAccountFileName = ".claude.json";
namespace account {
inline constexpr std::string_view kOAuthAccount = "oauthAccount";
inline constexpr std::string_view kEmailAddress = "emailAddress";
inline constexpr std::string_view kOrganizationName = "organizationName";
} // namespace account

// Hook events the app registers for, with their matchers, in order. Claude
// Code runs each hook command in the background with the event's JSON on
// standard input; it runs the status-line command with the session's status
// JSON on standard input and shows what it prints.
struct HookEvent final {
    std::string_view event;
    std::optional<std::string_view> matcher;
};
inline constexpr std::array<HookEvent, 9> kHookEvents = {{
    {"SessionStart", "startup|resume|clear|fork"},
    {"UserPromptSubmit", std::nullopt},
    {"PreToolUse", std::nullopt},
    {"PostToolUse", std::nullopt},
    {"PostToolUseFailure", std::nullopt},
    {"Stop", std::nullopt},
    {"StopFailure", std::nullopt},
    {"SessionEnd", std::nullopt},
    {"Notification", "permission_prompt|idle_prompt|elicitation_dialog|elicitation_url_dialog|agent_needs_input"},
}};

// The executable: the first of these that exists as an executable file
// (the first two are relative to the home folder), else the first one called
// kExecutableName on PATH (installs through npm or a package).
inline constexpr std::string_view kExecutableName = "claude";
inline constexpr std::array<std::string_view, 2> kExecutableInHome = {".local/bin/claude", ".claude/local/claude"};
inline constexpr std::array<std::string_view, 2> kExecutableAbsolute = {"/opt/homebrew/bin/claude",
                                                                       "/usr/local/bin/claude"};

inline QStringList executableCandidates(const QString &home)
{
    QStringList list;
    for (const auto rel : kExecutableInHome)
        list.append(QDir(home).filePath(text(rel)));
    for (const auto abs : kExecutableAbsolute)
        list.append(text(abs));
    return list;
}

// `claude agents --json`: a JSON array of sessions. With CLAUDE_CONFIG_DIR
// set it reports the sessions of that folder.
inline const QStringList &agentsArguments()
{
    static const QStringList args = {QStringLiteral("agents"), QStringLiteral("--json")};
    return args;
}
namespace agents {
inline constexpr std::string_view kSessionId = "sessionId";
inline constexpr std::string_view kStatus = "status"; // one of the values below, or another text
inline constexpr std::string_view kKind = "kind";     // optional
inline constexpr std::string_view kCwd = "cwd";       // optional
inline constexpr std::string_view kStatusBusy = "busy";
inline constexpr std::string_view kStatusWaiting = "waiting";
inline constexpr std::string_view kStatusIdle = "idle";
inline constexpr std::string_view kKindInteractive = "interactive"; // a user's session
} // namespace agents

// One entry of `claude agents --json`, as the app reads it.
struct AgentSession final {
    enum class Status {
        busy,
        waiting,
        idle,
        other,
    };
    QString sessionId;
    Status status = Status::other;
    QString statusText; // as printed
    std::optional<QString> kind;
    std::optional<QString> cwd;

    bool isInteractive() const { return kind && *kind == QLatin1String(agents::kKindInteractive.data()); }
    static Status statusFrom(const QString &text)
    {
        if (text == QLatin1String(agents::kStatusBusy.data()))
            return Status::busy;
        if (text == QLatin1String(agents::kStatusWaiting.data()))
            return Status::waiting;
        if (text == QLatin1String(agents::kStatusIdle.data()))
            return Status::idle;
        return Status::other;
    }
    bool operator==(const AgentSession &) const = default;
};

// The published programs Brimtile has Claude Code run, used unchanged.
inline constexpr std::string_view kJqProgram = "jq";
inline constexpr std::string_view kCurlProgram = "curl";
inline constexpr std::string_view kShellProgram = "sh";

} // namespace brimtile::claudecode
