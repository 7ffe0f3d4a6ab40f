/*
 * Finds the Claude Code configuration folders of a home folder, tells how each settings.json
 * stands towards the app, and connects or disconnects it. Reading a place has no side effects;
 * connecting, disconnecting and updating turn its state into small jq programs, which apply()
 * joins into one run, checks against the original and writes back. install() puts the scripts and
 * the token in the app's folder, and update() works only once that token is there. What is
 * connected is recorded on disk alone, so places are read afresh before they are edited.
 */
#include "claude/claudecodesetup.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include "base/childprocess.h"
#include "claude/claudecodefacts.h"
#include "claude/claudecodescripts.h"
#include "claude/claudefiles.h"
#include "base/tokens.h"

namespace brimtile {

namespace {

// Suffixes of the backups beside settings.json. The first is written when missing and then left
// alone; the second is replaced each time update() edits the file.
const QString kBackupFirst = QStringLiteral(".antes-do-brimtile");
const QString kBackupUpdate = QStringLiteral(".antes-da-atualizacao");

// Nothing for bytes that are not valid UTF-8, so a script in another encoding is not rewritten
// with replacement characters in it.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Accepts a value of any kind: a non-object, an absent member and a member that is not text all
// give nothing, so callers need no checks of their own.
std::optional<QString> stringMember(const Json &object, std::string_view name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(std::string(name));
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// An unreadable file, invalid JSON and a root that is not an object all give nothing.
// Place::read() therefore tests for existence first, to tell a missing file from an unusable one.
std::optional<Json> readObject(const QString &path)
{
    const auto bytes = claudefiles::readAll(path);
    if (!bytes)
        return std::nullopt;
    auto json = parseJson(*bytes);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// The expected hooks, from the one table that also builds the hooks program.
const std::set<ClaudeCodeSetup::Found> &expectedHooks()
{
    // A set, because hooksState() compares without regard to the order of the hooks in the file.
    static const std::set<ClaudeCodeSetup::Found> expected = [] {
        std::set<ClaudeCodeSetup::Found> set;
        for (const auto &hook : claudecode::kHookEvents) {
            set.insert({claudecode::text(hook.event),
                        hook.matcher ? std::optional<QString>(claudecode::text(*hook.matcher)) : std::nullopt, kHookCommand});
        }
        return set;
    }();
    return expected;
}

// The quote after send ends the path, so a neighbour such as send-old is not taken for the app's
// script. This must agree with the jq removal step: a hook recognised here but not there would be
// reported and yet survive a disconnect.
bool isAppHookCommand(const QString &command)
{
    return command.contains(kAppFolder + QLatin1Char('/') + kSendFile + QLatin1Char('"'))
        || command.contains(kAppFolder + QLatin1Char('/') + kFeedCurlFile);
}

// A list all of whose elements are objects; nothing for anything else.
const Json *objectList(const Json *value)
{
    // Null is accepted so that an absent member can be passed straight in, and one element of
    // another kind rejects the whole list.
    if (!value || !value->is_array())
        return nullptr;
    for (const Json &element : *value) {
        if (!element.is_object())
            return nullptr;
    }
    return value;
}

// A number's exact value as text: sign, significant digits without leading
// or trailing zeros, and the power of ten ("-1e2" for -100, -1.00e2 and
// -100.0). Equal texts mean equal numbers however they were written, and a
// number that went through a double and came back rounded differs.
std::string exactNumber(const std::string &text)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    // Digits on both sides of the point form one run, and each one after the point lowers the
    // exponent. 12.50 gives 1250 with exponent -2; dropping the trailing zero then makes it
    // 125e-1, the same text as for 12.5 or 1.25e1.
    std::string digits;
    long long exponent = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            digits += text[i];
            --exponent;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        long long power = 0;
        // Capped at every digit, so an exponent of any length cannot overflow the 64-bit sum.
        for (; i < text.size() && isDigit(text[i]); ++i)
            power = std::min(power * 10 + (text[i] - '0'), 1000000000000LL);
        exponent += down ? -power : power;
    }
    // With nothing but zeros the search finds no position and the whole text is erased, so 0, -0,
    // 0.00 and 0e5 all become "0", without sign or exponent.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return "0";
    // Ends at the first digit at the latest, which is not zero by now.
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// Builds a JSON value in which every number is replaced by its exact text
// (held as binary data, which parsed JSON never contains), so that comparing
// two documents compares their numbers as written, not as doubles.
class ExactNumbersBuilder {
public:
    using json = nlohmann::json;

    // The pointers in m_open lead into this tree, so the builder must stay where it is while
    // parsing runs.
    json root;

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(json::number_integer_t value) { return number(std::to_string(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return number(std::to_string(value)); }
    // The double is ignored. The parser passes the number's source text along with it, also for
    // integers too long for 64 bits, so 12345678901234567890123 keeps all its digits.
    bool number_float(json::number_float_t, const json::string_t &text) { return number(text); }
    bool string(json::string_t &value) { return place(value); }
    bool binary(json::binary_t &value) { return place(json::binary(value)); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { return close(); }
    // Holds until the next value, which insert() files at once; keys of a nested object may then
    // overwrite it, because the nested object already has its place.
    bool key(json::string_t &name)
    {
        m_key = name;
        return true;
    }
    // False ends the parse and becomes the result of sax_parse(), which untouchedMembers() turns
    // into nothing. The true of the other callbacks asks for the next token.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    // Files a value where the parser stands: as the root, at the end of the innermost open array,
    // or under the last key of the innermost open object. The returned pointer stays valid as long
    // as open() needs it: an array can move its elements only when it grows, and a parent gets no
    // new element until close() has dropped the child's pointer.
    json *insert(json value)
    {
        if (m_open.empty()) {
            root = std::move(value);
            return &root;
        }
        json &parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A key that occurs twice keeps its last value, as it does in jq, so duplicates alone do
        // not make the two documents differ.
        json &slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }
    bool place(json value)
    {
        insert(std::move(value));
        return true;
    }
    bool number(const std::string &text)
    {
        const std::string exact = exactNumber(text);
        return place(json::binary(std::vector<std::uint8_t>(exact.begin(), exact.end())));
    }
    bool open(json container)
    {
        m_open.push_back(insert(std::move(container)));
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    // The open containers, innermost last; empty before the root and after it has closed.
    std::vector<json *> m_open;
    std::string m_key;
};

// The settings object with the members the app edits taken out, compared
// without regard to member order and with numbers compared by their exact
// value: jq keeps numbers as doubles, so a long integer or decimal comes
// out of it rounded, and such an edit must be refused. Nothing when the
// bytes are not JSON.
std::optional<nlohmann::json> untouchedMembers(const QByteArray &bytes)
{
    ExactNumbersBuilder builder;
    if (!nlohmann::json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &builder))
        return std::nullopt;
    if (builder.root.is_object()) {
        // Erasing an absent member does nothing, so settings that gain statusLine or hooks through
        // the edit still compare equal to those without them.
        builder.root.erase(std::string(claudecode::settings::kStatusLine));
        builder.root.erase(std::string(claudecode::settings::kHooks));
    }
    return std::move(builder.root);
}

} // namespace

// std::set tells hooks apart by this order alone: a member left out here would make two different
// hooks count as one. An absent matcher sorts before any text.
bool ClaudeCodeSetup::Found::operator<(const Found &other) const
{
    if (event != other.event)
        return event < other.event;
    if (matcher != other.matcher)
        return matcher < other.matcher;
    return command < other.command;
}

QString ClaudeCodeSetup::text(Change change)
{
    // Without a default case the compiler can warn about a Change that has no text.
    switch (change) {
    case Change::StatuslineWrapped:
        return claudeText("A statusline passa pelo Brimtile.");
    case Change::StatuslineAlreadyWrapped:
        return claudeText("A statusline já passava pelo Brimtile.");
    case Change::StatuslineSendsByItself:
        return claudeText("A statusline já mandava pelo script.");
    case Change::HooksAdded:
        return claudeText("Avisos das sessões ligados.");
    case Change::HooksAlreadyThere:
        return claudeText("Os avisos das sessões já estavam ligados.");
    case Change::HooksUpdated:
        return claudeText("Avisos das sessões atualizados.");
    case Change::StatuslineRestored:
        return claudeText("A statusline voltou a ser a sua.");
    case Change::ScriptLineRemoved:
        return claudeText("A linha do Brimtile saiu do script da statusline.");
    case Change::HooksRemoved:
        return claudeText("Os avisos das sessões saíram.");
    case Change::NotJSON:
        return claudeText("O settings.json não é um JSON que o Brimtile entenda: não mexi nele.");
    }
    return {};
}

// cleanPath() removes a trailing slash and ".." pieces, so paths built from the home folder come
// out alike however it was passed. An empty filterPath selects the bundled filter.
ClaudeCodeSetup::ClaudeCodeSetup(QString home, std::optional<QString> jq, QString filterPath)
    : m_home(QDir::cleanPath(std::move(home)))
    , m_jq(std::move(jq))
    , m_filterPath(filterPath.isEmpty() ? defaultFilterPath() : std::move(filterPath))
{
}

// The fixed places win over PATH, in this order. When the result is nothing and is passed on to
// the constructor, update() reports NoJQ and apply() edits nothing, while the send script falls
// back on the bare name.
std::optional<QString> ClaudeCodeSetup::findJQ()
{
    const QStringList candidates = QStringList{QStringLiteral("/usr/bin/jq"), QStringLiteral("/opt/homebrew/bin/jq"),
                                               QStringLiteral("/usr/local/bin/jq")}
                                   + pathCandidates(claudecode::text(claudecode::kJqProgram));
    QStringList usable;
    // The path goes into a script line: no control characters.
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(usable), [](const QString &path) {
        return std::none_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    });
    return firstExecutable(usable);
}

// Puts .claude first and the rest in code point order, which differs from comparing UTF-16 units
// for characters beyond U+FFFF. Equal names give false in both directions, as std::sort requires.
bool ClaudeCodeSetup::folderPrecedes(const QString &a, const QString &b)
{
    const QString main = claudecode::text(claudecode::kConfigFolderName);
    if (a == main || b == main)
        return a == main && b != main;
    return a.toUcs4() < b.toUcs4();
}

QList<ClaudeCodeSetup::Place> ClaudeCodeSetup::places() const
{
    const QString prefix = claudecode::text(claudecode::kConfigFolderPrefix);
    const QString main = claudecode::text(claudecode::kConfigFolderName);
    QStringList names;
    const QDir home(m_home);
    for (const QFileInfo &entry : home.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // The prefix also fits the file .claude.json, which isDir() leaves out. A link to a folder
        // counts as a folder.
        if (entry.fileName().startsWith(prefix) && entry.isDir())
            names.append(entry.fileName());
    }
    std::sort(names.begin(), names.end(), folderPrecedes);

    QList<QPair<QString, QStringList>> found;
    for (const QString &name : names) {
        const QString settings = home.filePath(name + QLatin1Char('/') + claudecode::text(claudecode::kSettingsFileName));
        // The main folder is a place even without settings.json, which apply() can create. A
        // folder beside it must have the file; the prefix alone proves too little.
        if (name != main && !QFileInfo(settings).isFile())
            continue;
        std::error_code error;
        // Resolves links as far as the path exists, since the main folder's file may not. Two
        // folders whose settings.json lead to one file thus become one Place with both names, and
        // the file is edited once. On an error the path is used as it stands.
        const auto resolved = std::filesystem::weakly_canonical(QFile::encodeName(settings).toStdString(), error);
        const QString path = error ? settings : QFile::decodeName(QByteArray::fromStdString(resolved.string()));
        auto it = std::find_if(found.begin(), found.end(), [&](const auto &pair) { return pair.first == path; });
        if (it != found.end())
            it->second.append(name);
        else
            found.append({path, {name}});
    }
    QList<Place> result;
    for (const auto &[path, folders] : found)
        result.append(Place::read(path, folders, m_home));
    return result;
}

ClaudeCodeSetup::Place ClaudeCodeSetup::Place::read(const QString &settings, const QStringList &folders,
                                                    const QString &home)
{
    Place place;
    place.settings = settings;
    place.folders = folders;
    place.exists = QFileInfo::exists(settings);
    if (!place.exists)
        return place;
    const auto object = readObject(settings);
    if (!object) {
        // The file is there but holds no JSON object: connect(), disconnect() and update() then
        // leave it alone.
        place.isReadable = false;
        return place;
    }
    const auto line = object->find(std::string(claudecode::settings::kStatusLine));
    if (line != object->end() && line->is_object()) {
        if (const auto command = stringMember(*line, claudecode::settings::kStatusLineCommand)) {
            // Matches the wrapper's path anywhere in the command, so a line with another key still
            // counts as wrapped.
            if (command->contains(kAppFolder + QLatin1Char('/') + kStatuslineFile)) {
                place.statusline = Statusline::wrapped();
            } else {
                place.statusline = Statusline::wrappable(*command);
                // A command of the user's own can be wrapped, unless the script it runs already
                // names feed.curl: wrapping that one would post the same numbers twice.
                if (const auto script = scriptFile(*command, home)) {
                    const auto bytes = claudefiles::readAll(*script);
                    const auto text = bytes ? utf8Text(*bytes) : std::nullopt;
                    if (text && text->contains(QStringLiteral("brimtile/") + kFeedCurlFile))
                        place.statusline = Statusline::sendsByItself();
                }
            }
        }
    }
    const auto hooks = object->find(std::string(claudecode::settings::kHooks));
    // An absent member is passed as null, which hooksState() reports as None.
    place.hooks = hooksState(hooks != object->end() ? *hooks : Json());
    return place;
}

// Takes the last word of the command as the script: with the home folder /home/u, bash
// "$HOME/.claude/line.sh" gives /home/u/.claude/line.sh. This is no shell parser: words split at
// spaces even inside quotes, and a path that is relative or does not exist gives nothing.
std::optional<QString> ClaudeCodeSetup::scriptFile(const QString &command, const QString &home)
{
    const QStringList pieces = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString path = pieces.last();
    auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    while (!path.isEmpty() && isQuote(path.front()))
        path.remove(0, 1);
    while (!path.isEmpty() && isQuote(path.back()))
        path.chop(1);
    for (const QString &prefix : {QStringLiteral("~/"), QStringLiteral("$HOME/"), QStringLiteral("${HOME}/")}) {
        if (path.startsWith(prefix))
            path = QDir(home).filePath(path.mid(prefix.size()));
    }
    if (!path.startsWith(QLatin1Char('/')) || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

// Collects the app's own hooks as event, matcher and command, and compares them with the expected
// table. Events and groups of an unexpected shape are passed over, and so are the user's hooks, so
// neither affects the answer.
ClaudeCodeSetup::Hooks ClaudeCodeSetup::hooksState(const Json &hooks)
{
    std::vector<Found> records;
    if (hooks.is_object()) {
        for (const auto &[event, groups] : hooks.items()) {
            const Json *groupList = objectList(&groups);
            if (!groupList)
                continue;
            for (const Json &group : *groupList) {
                const auto member = group.find(std::string(claudecode::settings::kGroupHooks));
                const Json *hookList = objectList(member != group.end() ? &*member : nullptr);
                if (!hookList)
                    continue;
                for (const Json &hook : *hookList) {
                    const auto command = stringMember(hook, claudecode::settings::kHookCommand);
                    if (!command || !isAppHookCommand(*command))
                        continue;
                    records.push_back({QString::fromStdString(event), stringMember(group, claudecode::settings::kMatcher), *command});
                }
            }
        }
    }
    if (records.empty())
        return Hooks::None;
    // Counted before the sets are compared, because a set hides duplicates: nine expected hooks
    // plus a second copy of one are ten records but an equal set. They count as Outdated, and
    // reinstalling leaves one of each.
    if (records.size() != expectedHooks().size())
        return Hooks::Outdated;
    const std::set<Found> found(records.begin(), records.end());
    return found == expectedHooks() ? Hooks::Current : Hooks::Outdated;
}

std::optional<QString> ClaudeCodeSetup::accountName(const QString &folder) const
{
    const QString main = claudecode::text(claudecode::kConfigFolderName);
    const QString name = claudecode::text(claudecode::kAccountFileName);
    const QDir home(m_home);
    // For the main folder the file beside it is tried before the one inside it.
    const QStringList candidates = folder == main
        ? QStringList{home.filePath(name), home.filePath(folder + QLatin1Char('/') + name)}
        : QStringList{home.filePath(folder + QLatin1Char('/') + name)};
    // The first file with a non-empty email decides; one that lacks any step on the way passes the
    // search on to the next.
    for (const QString &candidate : candidates) {
        const auto object = readObject(candidate);
        if (!object)
            continue;
        const auto account = object->find(std::string(claudecode::account::kOAuthAccount));
        if (account == object->end() || !account->is_object())
            continue;
        const auto email = stringMember(*account, claudecode::account::kEmailAddress);
        if (!email || email->isEmpty())
            continue;
        const auto organization = stringMember(*account, claudecode::account::kOrganizationName);
        // An organisation name that starts with the email itself would only repeat it, so the
        // email then stands alone.
        if (organization && !organization->isEmpty() && !organization->startsWith(*email))
            return *email + QStringLiteral(" · ") + *organization;
        return *email;
    }
    return std::nullopt;
}

// Names the saved command of a place and is the wrapper's argument. It depends on the exact path
// text, so the resolved path from places() must be used; the same file reached under another path
// gets another key.
QString ClaudeCodeSetup::statuslineKey(const QString &settingsPath)
{
    return sha256Hex(settingsPath.toUtf8()).left(12);
}

QString ClaudeCodeSetup::folder() const
{
    return QDir(m_home).filePath(kAppFolder);
}

QString ClaudeCodeSetup::file(const QString &name) const
{
    return folder() + QLatin1Char('/') + name;
}

// Holds one file per wrapped place, named by its key. The wrapper script spells this path out, so
// the two must stay the same.
QString ClaudeCodeSetup::statuslineFolder() const
{
    return file(QStringLiteral("statusline"));
}

namespace {

// The code is how a Problem travels inside an Error: failure() stores it and problemOf() compares
// it, so each problem needs a code of its own.
QString problemCode(ClaudeCodeSetup::Problem problem)
{
    switch (problem) {
    case ClaudeCodeSetup::Problem::NoJQ:
        return QStringLiteral("no-jq");
    case ClaudeCodeSetup::Problem::NoFilter:
        return QStringLiteral("no-filter");
    case ClaudeCodeSetup::Problem::NotConnected:
        return QStringLiteral("not-connected");
    case ClaudeCodeSetup::Problem::FileError:
        break;
    }
    return QStringLiteral("file-error");
}

} // namespace

// A file error counts as Io; the other problems mean that something needed is absent, hence
// Unavailable.
Error ClaudeCodeSetup::failure(Problem problem, const QString &detail)
{
    const auto kind = problem == Problem::FileError ? Error::Kind::Io : Error::Kind::Unavailable;
    return Error{kind, detail, problemCode(problem)};
}

std::optional<ClaudeCodeSetup::Problem> ClaudeCodeSetup::problemOf(const Error &error)
{
    for (const Problem problem : {Problem::NoJQ, Problem::NoFilter, Problem::NotConnected, Problem::FileError}) {
        if (error.code == problemCode(problem))
            return problem;
    }
    return std::nullopt;
}

// Writes the two files that install() and update() both renew. It leaves out feed.curl, because
// update() must keep the token in it, and the wrapper, which install() treats separately. The
// first failure ends it, with earlier files already written.
Status ClaudeCodeSetup::writeScripts(const QString &filter) const
{
    if (Status made = claudefiles::makeFolder(folder(), 0700); !made)
        return failure(Problem::FileError, made.error().message);
    if (Status written = claudefiles::replaceFile(file(kFilterFile),
                                                  (filter.trimmed() + QLatin1Char('\n')).toUtf8(),
                                                  claudefiles::defaultFileMode());
        !written)
        return failure(Problem::FileError, written.error().message);
    // Without a known jq the script calls it by name, to be looked up on PATH whenever the script
    // runs.
    if (Status written = claudefiles::replaceFile(file(kSendFile),
                                                  hookScript(m_jq.value_or(claudecode::text(claudecode::kJqProgram))).toUtf8(), 0755);
        !written)
        return failure(Problem::FileError, written.error().message);
    return {};
}

Status ClaudeCodeSetup::install(quint16 port, const QString &token, bool writeStatusline) const
{
    // Loaded before anything is written, so a missing filter leaves the disk as it was.
    const auto filter = claudeCodeFilter(m_filterPath);
    if (!filter)
        return failure(Problem::NoFilter);
    if (Status made = claudefiles::makeFolder(folder(), 0700); !made)
        return failure(Problem::FileError, made.error().message);
    // Mode 0600, because this file holds the token.
    if (Status written = claudefiles::replaceFile(file(kFeedCurlFile),
                                                  feedCurlConfig(port, token).toUtf8(), 0600);
        !written)
        return failure(Problem::FileError, written.error().message);
    if (Status scripts = writeScripts(*filter); !scripts)
        return scripts;
    const QString wrapper = file(kStatuslineFile);
    // Without writeStatusline no wrapper is created, but an existing one is still renewed, since a
    // settings.json may be running it.
    if (!writeStatusline && !QFileInfo::exists(wrapper))
        return {};
    if (Status written = claudefiles::replaceFile(wrapper, statuslineScript().toUtf8(), 0755); !written)
        return failure(Problem::FileError, written.error().message);
    return {};
}

// feed.curl is where the token is kept, so it is read back from there. disconnect() deletes that
// file, which makes a token found here the sign that the app is connected. The pattern takes
// letters, digits, "_" and "-" and stops at anything else.
std::optional<QString> ClaudeCodeSetup::token() const
{
    const auto bytes = claudefiles::readAll(file(kFeedCurlFile));
    if (!bytes)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("Authorization: Bearer ([A-Za-z0-9_-]+)"));
    const auto match = pattern.match(QString::fromUtf8(*bytes));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

Result<QList<ClaudeCodeSetup::Outcome>> ClaudeCodeSetup::update() const
{
    // All three conditions are tested before the first write, so a failed one changes nothing.
    if (!m_jq)
        return failure(Problem::NoJQ);
    if (!token())
        return failure(Problem::NotConnected);
    const auto filter = claudeCodeFilter(m_filterPath);
    if (!filter)
        return failure(Problem::NoFilter);
    if (Status scripts = writeScripts(*filter); !scripts)
        return scripts.error();
    QList<Outcome> outcomes;
    for (const Place &place : places()) {
        // Places without the app's hooks are passed over: an update renews what was connected and
        // connects nothing new.
        if (!place.isReadable || place.hooks != Hooks::Outdated)
            continue;
        const bool edited = apply(place, {Program{hooksInstallFilter(), {{QStringLiteral("command"), kHookCommand}}}},
                                  kBackupUpdate);
        // Any refusal by apply(), such as a failed backup or a number jq would change, is reported
        // as NotJSON.
        outcomes.append({place.settings, {edited ? Change::HooksUpdated : Change::NotJSON}});
    }
    return outcomes;
}

// The caller's Place may be older than the file, so connect() and disconnect() decide by a fresh
// reading.
ClaudeCodeSetup::Place ClaudeCodeSetup::reread(const Place &place) const
{
    return Place::read(place.settings, place.folders, m_home);
}

ClaudeCodeSetup::Outcome ClaudeCodeSetup::connect(const Place &given, bool limits, bool sessions) const
{
    const Place place = reread(given);
    const Outcome failed{place.settings, {Change::NotJSON}};
    if (!place.isReadable)
        return failed;
    // Programs and changes grow side by side, but the changes are reported only when all programs
    // went through in one apply(). When it fails, the outcome is NotJSON alone.
    QList<Program> programs;
    QList<Change> changes;
    if (limits) {
        switch (place.statusline.kind) {
        case Statusline::Kind::Wrapped:
            changes.append(Change::StatuslineAlreadyWrapped);
            break;
        case Statusline::Kind::SendsByItself:
            changes.append(Change::StatuslineSendsByItself);
            break;
        case Statusline::Kind::Wrappable: {
            // The wrapper shows the previous status line from this file and
            // disconnect restores it: without it the status line stays as is.
            if (!claudefiles::makeFolder(statuslineFolder(), 0700))
                return failed;
            const QString key = statuslineKey(place.settings);
            // Saved before settings.json is edited, so the wrapper does not run without the
            // command it must show. A place with no status line saves an empty file: the wrapper
            // then prints nothing, and disconnect() removes the status line altogether.
            if (!claudefiles::replaceFile(statuslineFolder() + QLatin1Char('/') + key,
                                          place.statusline.original.value_or(QString()).toUtf8(), 0600))
                return failed;
            programs.append({kWrapProgram, {{QStringLiteral("command"), statuslineCommand(key)}}});
            changes.append(Change::StatuslineWrapped);
            break;
        }
        }
    }
    if (sessions) {
        // None and Outdated run the same program, because it removes the app's hooks before it
        // adds them; they differ in the change reported.
        switch (place.hooks) {
        case Hooks::None:
            programs.append({hooksInstallFilter(), {{QStringLiteral("command"), kHookCommand}}});
            changes.append(Change::HooksAdded);
            break;
        case Hooks::Current:
            changes.append(Change::HooksAlreadyThere);
            break;
        case Hooks::Outdated:
            programs.append({hooksInstallFilter(), {{QStringLiteral("command"), kHookCommand}}});
            changes.append(Change::HooksUpdated);
            break;
        }
    }
    // With everything in place already there is no program, and settings.json is not touched.
    if (!programs.isEmpty() && !apply(place, programs))
        return failed;
    return {place.settings, changes};
}

// Reads the key from the command itself, since the wrapper reads the file of that name. It can
// differ from statuslineKey() when settings.json has moved since it was connected. The pattern
// wants exactly 12 hex digits after the script's path, with or without the closing quote.
std::optional<QString> ClaudeCodeSetup::keyInCommand(const Place &place) const
{
    const auto object = readObject(place.settings);
    if (!object)
        return std::nullopt;
    const auto line = object->find(std::string(claudecode::settings::kStatusLine));
    if (line == object->end())
        return std::nullopt;
    const auto command = stringMember(*line, claudecode::settings::kStatusLineCommand);
    if (!command)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("\\.config/brimtile/statusline\\.sh\"? +([0-9a-f]{12})\\b"));
    const auto match = pattern.match(*command);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Nothing means there was nothing to undo, or no readable settings.json. Otherwise the outcome
// lists what was undone, or NotJSON when the edit was refused.
std::optional<ClaudeCodeSetup::Outcome> ClaudeCodeSetup::disconnect(const Place &given) const
{
    const Place place = reread(given);
    if (!place.isReadable || !place.exists)
        return std::nullopt;
    QList<Program> programs;
    QList<Change> changes;
    switch (place.statusline.kind) {
    case Statusline::Kind::SendsByItself:
        // This edits the user's script and not settings.json, so it needs no jq program; a line
        // that was not found or could not be removed is not reported.
        if (removeScriptLine(place))
            changes.append(Change::ScriptLineRemoved);
        break;
    case Statusline::Kind::Wrapped: {
        const QString key = keyInCommand(place).value_or(statuslineKey(place.settings));
        const auto bytes = claudefiles::readAll(statuslineFolder() + QLatin1Char('/') + key);
        const QString previous = bytes ? QString::fromUtf8(*bytes) : QString();
        // A saved command goes back into statusLine, whose other members stay. With a missing or
        // empty file there is nothing to restore, and the whole statusLine is deleted.
        if (!previous.isEmpty())
            programs.append({kRestoreProgram, {{QStringLiteral("command"), previous}}});
        else
            programs.append({kUnwrapProgram, {}});
        changes.append(Change::StatuslineRestored);
        break;
    }
    case Statusline::Kind::Wrappable:
        break;
    }
    // Outdated hooks are removed as well, since the removal step goes by the command and not by
    // the expected table.
    if (place.hooks != Hooks::None) {
        programs.append({unhookProgram(), {}});
        changes.append(Change::HooksRemoved);
    }
    if (!programs.isEmpty() && !apply(place, programs))
        return Outcome{place.settings, {Change::NotJSON}};
    if (changes.isEmpty())
        return std::nullopt;
    return Outcome{place.settings, changes};
}

QList<ClaudeCodeSetup::Outcome> ClaudeCodeSetup::disconnect() const
{
    QList<Outcome> outcomes;
    for (const Place &place : places()) {
        if (auto outcome = disconnect(place))
            outcomes.append(*outcome);
    }
    // A place still running the wrapper or the hooks keeps the scripts and
    // its saved status line; only feed.curl goes, so nothing is posted.
    QStringList keysInUse;
    // Read again after the edits, because one may have been refused: what still refers to the
    // scripts decides what may be deleted.
    for (const Place &place : places()) {
        if (place.statusline.kind == Statusline::Kind::Wrapped) {
            // Keeps the file named in the command, which the wrapper reads, and also the one named
            // after the path.
            keysInUse.append(keyInCommand(place).value_or(statuslineKey(place.settings)));
            keysInUse.append(statuslineKey(place.settings));
        } else if (place.hooks != Hooks::None) {
            // Matches no saved file, but keeps the list from being empty, so the app's folder is
            // not removed below.
            keysInUse.append(QString()); // refers to send
        }
    }
    if (keysInUse.isEmpty()) {
        QDir(folder()).removeRecursively();
        return outcomes;
    }
    QFile::remove(file(kFeedCurlFile));
    const QDir saved(statuslineFolder());
    // Saved commands of places that no longer run the wrapper are deleted; the others are still
    // shown by it.
    for (const QString &name : saved.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!keysInUse.contains(name))
            QFile::remove(saved.filePath(name));
    }
    return outcomes;
}

// Gives each program its own variables, as several may use $command with different values. With
// index 1, {command: $command} becomes {command: $command1} and the value is stored under
// command1. The replacement is plain text, so no argument name may be the beginning of another
// variable in the program. The parentheses keep pipes and "as" bindings inside their program once
// the pieces are joined.
QString ClaudeCodeSetup::fragment(const Program &program, int index, std::map<QString, QString> &args)
{
    QString text = program.text;
    for (const auto &[name, value] : program.args) {
        const QString indexed = name + QString::number(index);
        args[indexed] = value;
        text.replace(QLatin1Char('$') + name, QLatin1Char('$') + indexed);
    }
    return QLatin1Char('(') + text + QLatin1Char(')');
}

std::optional<QByteArray> ClaudeCodeSetup::runJQ(const QString &program, const QString &path,
                                                 const std::map<QString, QString> &args, bool raw) const
{
    if (!m_jq)
        return std::nullopt;
    QStringList arguments;
    if (raw)
        arguments.append(QStringLiteral("-r"));
    // Values travel as --arg and not inside the program text, so quotes or jq syntax in a
    // status-line command stay plain data.
    for (const auto &[name, value] : args)
        arguments << QStringLiteral("--arg") << name << value;
    arguments << program << path;
    ChildRun::Options options;
    options.timeout = kJQTimeout;
    options.maxOutput = 64 * 1024 * 1024;
    // jq runs here, on the main thread, with the process's environment as it
    // is now (the main thread may read it): an activation token is in it only
    // while a window asks for the focus, on this same thread, never now.
    const ChildRun run = ChildRun::run(*m_jq, arguments, Environment::inherited(), options);
    if (!run.succeeded())
        return std::nullopt;
    return run.output;
}

// Works in a fixed order: read, edit a copy, compare, back up, replace. Until the replacement at
// the end, a settings.json that existed before keeps its contents, so a false from any step leaves
// it as it was.
bool ClaudeCodeSetup::apply(const Place &place, const QList<Program> &programs,
                            const std::optional<QString> &extraBackup) const
{
    const QString &path = place.settings;
    const bool existed = QFileInfo::exists(path);
    // jq needs an object to edit, so a missing file starts as {}. NewOnly makes the opening fail
    // if another program has created the file since the test above, instead of emptying it.
    if (!existed) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return false;
        if (created.write("{}\n") != 3) { // unbuffered: a full disk fails here
            created.remove();
            return false;
        }
        created.close();
    }
    const auto original = claudefiles::readAll(path);
    if (!original)
        return false;
    const auto parsed = parseJson(*original);
    if (!parsed || !parsed->is_object())
        return false;

    std::map<QString, QString> args;
    QStringList pieces;
    for (int i = 0; i < programs.size(); ++i)
        pieces.append(fragment(programs[i], i, args));

    // jq reads a private copy of the bytes read here, so that what is checked,
    // backed up and replaced is one and the same version of the file.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/brimtile-settings-XXXXXX.json"));
    // Flushed because jq opens the file by name and would miss bytes still in the buffer. The file
    // is deleted when copy goes out of scope, so it must outlive the run.
    if (!copy.open() || copy.write(*original) != original->size() || !copy.flush())
        return false;
    // Each program edits the result of the one before, as in (… $command0 …) | (… $command1 …), so
    // status line and hooks change in a single write or not at all.
    const auto output = runJQ(pieces.join(QStringLiteral(" | ")), copy.fileName(), args, false);
    if (!output)
        return false;
    const auto edited = parseJson(*output);
    if (!edited || !edited->is_object())
        return false;
    const auto before = untouchedMembers(*original);
    // Everything outside statusLine and hooks must come back equal. If jq turned 10000000000000001
    // into 10000000000000000, the texts compared would be 10000000000000001e0 and 1e16, and the
    // edit is refused. Output that cannot be parsed differs too.
    if (!before || before != untouchedMembers(*output))
        return false;

    // The replacement and the backups take over the file's permissions.
    const unsigned mode = claudefiles::fileMode(path).value_or(claudefiles::defaultFileMode());
    // A file created above held nothing of the user's, so it gets no backup.
    if (existed) {
        const QString first = path + kBackupFirst;
        if (!QFileInfo::exists(first))
            (void)claudefiles::replaceFile(first, *original, mode); // best effort: the edit goes on
        if (extraBackup) {
            const QString extra = path + *extraBackup;
            QFile::remove(extra);
            // Unlike the first backup, this one is required: when it cannot be written,
            // settings.json stays unedited.
            if (!claudefiles::replaceFile(extra, *original, mode))
                return false;
        }
    }
    // Writes what jq printed, so indentation follows jq and not the user's earlier layout.
    return claudefiles::replaceFile(path, *output, mode).ok();
}

// Finds the script as Place::read() does, from the last word of the command, and takes the app's
// line out of it. False covers both a failure and a script without the line; in either case
// disconnect() reports no change for it.
bool ClaudeCodeSetup::removeScriptLine(const Place &place) const
{
    // Raw output gives the command without JSON quotes. Without a command jq prints nothing, and
    // scriptFile() then finds no script.
    const auto output = runJQ(kCommandQuery, place.settings, {}, true);
    if (!output)
        return false;
    const QString command = QString::fromUtf8(*output).trimmed();
    const auto script = scriptFile(command, m_home);
    if (!script)
        return false;
    const auto bytes = claudefiles::readAll(*script);
    const auto text = bytes ? utf8Text(*bytes) : std::nullopt;
    if (!text)
        return false;
    // Splitting and joining at the line feed are exact opposites, so the other lines and the end
    // of the file stay byte for byte. Every copy of the line goes, but a line that differs in one
    // space stays.
    QStringList lines = text->split(QLatin1Char('\n'));
    const qsizetype removed = lines.removeAll(kOldScriptLine);
    if (removed == 0)
        return false;
    // Through a link (dotfiles), the file it points at is rewritten.
    const QString target = QFileInfo(*script).canonicalFilePath();
    if (target.isEmpty())
        return false;
    // The script's own mode is carried over, so it stays executable if it was.
    const unsigned mode = claudefiles::fileMode(target).value_or(0755);
    return claudefiles::replaceFile(target, lines.join(QLatin1Char('\n')).toUtf8(), mode).ok();
}

} // namespace brimtile
