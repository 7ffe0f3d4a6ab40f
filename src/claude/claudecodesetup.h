#pragma once

#include <chrono>
#include <map>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/jsoncoding.h"

namespace brimtile {

// How the app looks at and changes Claude Code's configuration in one home
// folder: its configuration folders grouped into places (one per distinct
// settings.json), the app's files under ~/.config/brimtile, and the edits of
// each settings.json through jq. A plain value that keeps no state: every
// call reads the file system anew.
class ClaudeCodeSetup final {
public:
    // How a place's status line stands towards the app.
    struct Statusline {
        enum class Kind {
            Wrappable,     // not through the app; `original` is its command, if any
            Wrapped,       // runs the app's wrapper statusline.sh
            SendsByItself, // a script of the user's own already posts to the app
        };
        Kind kind = Kind::Wrappable;
        std::optional<QString> original;

        static Statusline wrappable(std::optional<QString> original = std::nullopt) { return {Kind::Wrappable, std::move(original)}; }
        static Statusline wrapped() { return {Kind::Wrapped, std::nullopt}; }
        static Statusline sendsByItself() { return {Kind::SendsByItself, std::nullopt}; }
        bool operator==(const Statusline &) const = default;
    };

    // How a place's hooks stand towards the app.
    enum class Hooks {
        None,     // no hook of the app
        Current,  // exactly the nine expected hooks of the app
        Outdated, // hooks of the app, but not exactly the expected set
    };

    // One settings.json and the configuration folders that lead to it.
    struct Place {
        QString settings;  // resolved path; the place's id ("settings path")
        QStringList folders; // folder names in the home folder, in folder order
        bool exists = false;
        bool isReadable = true; // a JSON object, or missing
        Statusline statusline;
        Hooks hooks = Hooks::None;

        const QString &id() const { return settings; }
        bool operator==(const Place &) const = default;

        // Reads the (already resolved) settings file.
        static Place read(const QString &settings, const QStringList &folders, const QString &home);
    };

    // One hook of the app found in a settings file.
    struct Found {
        QString event;
        std::optional<QString> matcher;
        QString command;
        bool operator==(const Found &) const = default;
        bool operator<(const Found &other) const;
    };

    enum class Change {
        StatuslineWrapped,
        StatuslineAlreadyWrapped,
        StatuslineSendsByItself,
        HooksAdded,
        HooksAlreadyThere,
        HooksUpdated,
        StatuslineRestored,
        ScriptLineRemoved,
        HooksRemoved,
        NotJSON,
    };
    // The localised line the app shows for a change.
    static QString text(Change change);

    // The result for one place: its settings path and what changed, the
    // status line's change first.
    struct Outcome {
        QString place;
        QList<Change> changes;
        bool operator==(const Outcome &) const = default;
    };

    // What makes install or update fail.
    enum class Problem {
        NoJQ,         // no jq
        NoFilter,     // the filter resource is missing or unreadable
        NotConnected, // no feed token in feed.curl
        FileError,    // a file of ~/.config/brimtile could not be written
    };
    // The error of a problem (its code names the problem; FileError is an Io
    // error with the file error's text), and the problem of such an error.
    static Error failure(Problem problem, const QString &detail = {});
    static std::optional<Problem> problemOf(const Error &error);

    // One jq program and its arguments (name → value).
    struct Program {
        QString text;
        std::map<QString, QString> args;
    };

    // jq gets this long for one run; longer counts as a failed edit.
    static constexpr std::chrono::milliseconds kJQTimeout{15000};

    // home: the user's home folder. jq: the jq to run (findJQ()), or none.
    // filterPath: the filter resource (the bundled one by default).
    explicit ClaudeCodeSetup(QString home, std::optional<QString> jq = std::nullopt,
                             QString filterPath = QString());

    const QString &home() const { return m_home; }
    const std::optional<QString> &jq() const { return m_jq; }

    // The first executable jq of /usr/bin/jq (where Debian's jq package
    // puts it), /opt/homebrew/bin/jq, /usr/local/bin/jq, then along PATH.
    static std::optional<QString> findJQ();
    // The command that installs jq on this system, as the jq notices and the
    // connect sheet give it.
    static constexpr const char *kInstallJQCommand = "sudo apt install jq";

    // ---- Looking ----

    // The places of the home folder, in discovery order, read afresh.
    QList<Place> places() const;
    // The account label of a configuration folder ("e-mail · organisation").
    std::optional<QString> accountName(const QString &folder) const;
    // The 12-hex-digit key of a settings path.
    static QString statuslineKey(const QString &settingsPath);
    // The state of a settings object's "hooks" value (null when absent).
    static Hooks hooksState(const Json &hooks);
    // The script a status-line command runs, when it exists.
    static std::optional<QString> scriptFile(const QString &command, const QString &home);
    // The folder order: ".claude" first, then by code points.
    static bool folderPrecedes(const QString &a, const QString &b);

    // ---- Files under ~/.config/brimtile ----

    QString folder() const; // <home>/.config/brimtile
    QString file(const QString &name) const;
    QString statuslineFolder() const;

    // Writes feed.curl, claude-code.jq and send, and statusline.sh when
    // asked or when it already exists.
    Status install(quint16 port, const QString &token, bool writeStatusline) const;
    // The feed token written in feed.curl.
    std::optional<QString> token() const;
    // Rewrites the scripts and brings every outdated place's hooks up to date.
    // Its value is one outcome per place it edited.
    Result<QList<Outcome>> update() const;

    // ---- Settings edits ----

    // Connects one place (re-read from its file just before) for the parts
    // asked for. Never fails; a place that cannot be edited gives [NotJSON].
    Outcome connect(const Place &place, bool limits, bool sessions) const;
    // Undoes what the app added to one place; nothing when there was nothing
    // to undo or the place cannot be edited.
    std::optional<Outcome> disconnect(const Place &place) const;
    // Disconnects every place, then removes ~/.config/brimtile, or, while a
    // place still runs its files, only feed.curl.
    QList<Outcome> disconnect() const;

    // Inner steps, public for tests.
    Status writeScripts(const QString &filter) const;
    bool apply(const Place &place, const QList<Program> &programs,
               const std::optional<QString> &extraBackup = std::nullopt) const;
    static QString fragment(const Program &program, int index, std::map<QString, QString> &args);
    bool removeScriptLine(const Place &place) const;

private:
    // Runs jq with the program on a file; its standard output, or nothing.
    std::optional<QByteArray> runJQ(const QString &program, const QString &path,
                                    const std::map<QString, QString> &args, bool raw) const;
    Place reread(const Place &place) const;
    std::optional<QString> keyInCommand(const Place &place) const;

    QString m_home;
    std::optional<QString> m_jq;
    QString m_filterPath;
};

} // namespace brimtile
