#include "claude/claudecodescripts.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include "claude/claudecodefacts.h"
#include "base/resources.h"
#include "base/jsoncoding.h"

namespace brimtile {

namespace {

// A comment line's text: control characters would end the comment and turn
// the rest into commands, so they become spaces.
QString commentText(const char *portuguese)
{
    QString text = claudeText(portuguese);
    // Replacement is one for one, and the two Unicode separators need their own tests because they
    // are not in the control category.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

// Text for a place between the double quotes of a shell word.
QString doubleQuoted(const QString &text)
{
    QString out;
    // These four characters keep a meaning between double quotes in sh: /opt/a$b/jq comes out as
    // /opt/a\$b/jq, which the shell reads as the original path.
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Takes out the hooks whose command names the app's send script or feed.curl, then groups with an
// empty hook list, then events with no group; a user's own hooks stay. The two // defaults cover
// settings without hooks and a hook without a command. isAppHookCommand() makes the same test in
// C++, so the two must change together.
const QString kHookRemovalStep = QStringLiteral(
    R"jq(.hooks = ((.hooks // {})
  | map_values(map(.hooks |= map(select((.command // "") | test("\\.config/brimtile/(send\"|feed\\.curl)") | not))) | map(select(.hooks | length > 0)))
  | with_entries(select(.value | length > 0))))jq");

} // namespace

// Qt gives back the source text when no translation is found, so Portuguese is also the fallback.
QString claudeText(const char *portuguese)
{
    return QCoreApplication::translate("ClaudeCode", portuguese);
}

// Standard input can be read once but has two readers, so it is kept in a variable. Sending runs
// in the background with its output thrown away, so it neither delays the status line nor mixes
// with it. $1 is the key that names the saved command; with a missing or empty file nothing is
// printed.
QString statuslineScript()
{
    return QStringLiteral("#!/bin/sh\n# ")
        + commentText("Brimtile: a statusline do Claude Code passa por aqui. Manda uma cópia dos números para o "
                      "Brimtile deste Mac, em segundo plano,")
        + QStringLiteral("\n# ")
        + commentText("e mostra a statusline de antes, igual. Para tirar: janela do Brimtile, Claude Code, "
                      "Desconectar.")
        + QStringLiteral(R"sh(
input=$(cat)
( printf '%s' "$input" | sh "$HOME/.config/brimtile/send" ) >/dev/null 2>&1 &
before="$HOME/.config/brimtile/statusline/$1"
if [ -s "$before" ]; then
  printf '%s' "$input" | sh -c "$(cat "$before")"
fi
)sh");
}

// The pasta argument names the session's configuration folder, ~/.claude when the variable is
// unset or empty. curl takes the token from its configuration file, which keeps it out of the
// process list.
QString hookScript(const QString &jq)
{
    return QStringLiteral("#!/bin/sh\n# ")
        + commentText("Brimtile: o Claude Code manda por aqui, em segundo plano, os números e o estado das sessões "
                      "para o Brimtile deste Mac.")
        + QStringLiteral("\n# ")
        + commentText("Nada vai para a internet. Para tirar: janela do Brimtile, Claude Code, Desconectar.")
        + QStringLiteral("\n\"") + doubleQuoted(jq)
        + QStringLiteral(
              R"(" -c --arg pasta "${CLAUDE_CONFIG_DIR:-$HOME/.claude}" -f "$HOME/.config/brimtile/claude-code.jq" | /usr/bin/curl -K "$HOME/.config/brimtile/feed.curl" --data-binary @- >/dev/null 2>&1
)");
}

// The token is placed between quotes as it is, so it must hold no quote or backslash.
// ClaudeCodeSetup::token() reads this header line back.
QString feedCurlConfig(quint16 port, const QString &token)
{
    return QStringLiteral("url = \"http://127.0.0.1:%1/api/v1/feed\"\n").arg(port)
        + QStringLiteral("header = \"Authorization: Bearer %1\"\n").arg(token)
        + QStringLiteral("header = \"Content-Type: application/json\"\n"
                         "max-time = 1\n"
                         "silent\n"
                         "output = \"/dev/null\"");
}

// The key becomes $1 of the wrapper. It stands unquoted, which suits the 12 hex digits of
// statuslineKey(), and keyInCommand() finds it again by this shape.
QString statuslineCommand(const QString &key)
{
    return QStringLiteral(R"(sh "$HOME/.config/brimtile/statusline.sh" )") + key;
}

QString hooksInstallFilter()
{
    QStringList pairs;
    // A pair without a matcher, such as ["Stop"], binds $matcher to null in jq, and its group then
    // gets no matcher member.
    for (const auto &hook : claudecode::kHookEvents) {
        QString pair = QStringLiteral("[\"") + claudecode::text(hook.event) + QLatin1Char('"');
        if (hook.matcher)
            pair += QStringLiteral(", \"") + claudecode::text(*hook.matcher) + QLatin1Char('"');
        pairs.append(pair + QLatin1Char(']'));
    }
    return kHookRemovalStep + QStringLiteral("\n| reduce (") + pairs.join(QStringLiteral(", "))
        + QStringLiteral(") as [$event, $matcher] (.;\n")
        + QStringLiteral(R"jq(    .hooks[$event] += [(if $matcher then {matcher: $matcher} else {} end) + {hooks: [{type: "command", command: $command, async: true}]}]))jq");
}

QString unhookProgram()
{
    return kHookRemovalStep + QStringLiteral("\n| if .hooks == {} then del(.hooks) else . end");
}

QString defaultFilterPath()
{
    return resourcePath(kFilterFile);
}

std::optional<QString> claudeCodeFilter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Stateless makes a character cut off at the end an error instead of the start of more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // Each search text includes its jq key, so the same word elsewhere in the filter stays. JSON
    // encoding supplies the quotes and escapes of the translation.
    for (const FilterLabel &entry : kFilterLabels) {
        const QString translated = claudeText(entry.label);
        const std::string encoded = encodeJsonUnescapedSlashes(Json(translated.toStdString()));
        text.replace(QString::fromUtf8(entry.literal),
                     QString::fromUtf8(entry.key) + QStringLiteral(": ") + QString::fromStdString(encoded));
    }
    return text;
}

} // namespace brimtile
