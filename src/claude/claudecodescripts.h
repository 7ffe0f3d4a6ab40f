#pragma once

#include <optional>

#include <QString>

namespace brimtile {

// The texts the app installs for Claude Code under ~/.config/brimtile and the
// jq programs with which it edits a settings.json. Each is given exactly; the
// comment lines of the scripts are localised when built.

// The app's folder in the home folder and the files it writes there; the
// scripts below name them in full.
inline const QString kAppFolder = QStringLiteral(".config/brimtile");
inline const QString kStatuslineFile = QStringLiteral("statusline.sh");
inline const QString kSendFile = QStringLiteral("send");
inline const QString kFeedCurlFile = QStringLiteral("feed.curl");
inline const QString kFilterFile = QStringLiteral("claude-code.jq");

// The status-line wrapper statusline.sh (9 lines). Built once per process, on
// first use, so that its comments keep the language of that moment.
QString statuslineScript();

// The send script (4 lines), calling the given jq (a path, or "jq").
QString hookScript(const QString &jq);

// The curl configuration feed.curl (6 lines, no line feed after the last).
QString feedCurlConfig(quint16 port, const QString &token);

// The status-line command written into a place's settings for its key.
QString statuslineCommand(const QString &key);

// The hook command of the nine hooks.
inline const QString kHookCommand = QStringLiteral(R"(sh "$HOME/.config/brimtile/send")");

// The line a user's own status-line script may hold to post by itself;
// removed on disconnect, matched exactly.
inline const QString kOldScriptLine = QStringLiteral(
    R"(( printf '%s' "$input" | jq -c --arg pasta "${CLAUDE_CONFIG_DIR:-$HOME/.claude}" -f "$HOME/.config/brimtile/claude-code.jq" | curl -K "$HOME/.config/brimtile/feed.curl" --data-binary @- ) >/dev/null 2>&1 &)");

// jq programs. $command is bound with --arg.
QString hooksInstallFilter(); // removes the app's hooks, then adds the nine
QString unhookProgram();      // removes the app's hooks, and "hooks" when empty
inline const QString kWrapProgram =
    QStringLiteral(R"((.statusLine // {type: "command"}) as $line | .statusLine = $line + {command: $command})");
inline const QString kRestoreProgram = QStringLiteral(R"(.statusLine.command = $command)");
inline const QString kUnwrapProgram = QStringLiteral(R"(del(.statusLine))");
inline const QString kCommandQuery = QStringLiteral(R"(.statusLine.command // empty)");

// The five label literals of the filter that are localised, with their keys.
struct FilterLabel final {
    const char *literal;
    const char *key;
    const char *label;
};
inline constexpr FilterLabel kFilterLabels[] = {
    {"label: \"Uso em 5h\"", "label", "Uso em 5h"},
    {"label: \"Uso semanal\"", "label", "Uso semanal"},
    {"short: \"Semana\"", "short", "Semana"},
    {"label: \"Contexto\"", "label", "Contexto"},
    {"label: \"Sessão\"", "label", "Sessão"},
};

// The localised filter: the text of the filter resource at path (the
// bundled resources/claude-code.jq by default) with the five labels
// translated; nothing when the file is missing or not UTF-8.
QString defaultFilterPath();
std::optional<QString> claudeCodeFilter(const QString &path = defaultFilterPath());

// A localised text of this area (the Portuguese text is its own key).
QString claudeText(const char *portuguese);

} // namespace brimtile
