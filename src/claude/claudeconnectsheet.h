#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "claude/claudecodesetup.h"
#include "claude/claudecodewatch.h"

namespace brimtile {

class FeedStore;

// The running server's port, or nothing while it does not listen.
using RunningPort = std::function<std::optional<quint16>()>;

// The connect sheet's model: the places to choose from with their accounts
// and plans, the ticked ones, and the connection itself (a new feed token,
// the scripts, each chosen place). Choosing until a connection succeeds;
// done afterwards.
class ClaudeConnectSheet final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeConnectSheet)
public:
    using Place = ClaudeCodeSetup::Place;

    ClaudeConnectSheet(FeedStore &feeds, RunningPort runningPort, ClaudeConnectRequest request,
                       ClaudeCodeWatch &watch, ClaudeCodeWatch::MakeSetup makeSetup, QObject *parent = nullptr);

    // Discovers the places again (while choosing; on showing and on every
    // activation of the app), with a fresh setup.
    void load();
    void choose(const QString &settingsPath, bool ticked);
    bool canConnect() const;
    void connectChosen();

    const QList<Place> &places() const { return m_places; }
    const std::map<QString, QString> &accounts() const { return m_accounts; }
    const QSet<QString> &chosen() const { return m_chosen; }
    const std::optional<QList<ClaudeCodeSetup::Outcome>> &outcomes() const { return m_outcomes; }
    bool isDone() const { return m_outcomes.has_value(); }
    QString problem() const { return m_problem; }
    bool hasJQ() const { return m_setup.jq().has_value(); }
    QStringList planLines(const Place &place) const;

    // The account line of each of a place's folders that has one.
    QStringList accountLines(const Place &place) const;

    static QString installFailedText();

Q_SIGNALS:
    void placesChanged();
    void chosenChanged();
    void outcomesChanged();
    void problemChanged();

private:
    void setProblem(const QString &problem);
    void setChosen(QSet<QString> chosen);

    FeedStore &m_feeds;
    RunningPort m_runningPort;
    ClaudeConnectRequest m_request;
    ClaudeCodeWatch &m_watch;
    ClaudeCodeWatch::MakeSetup m_makeSetup;
    ClaudeCodeSetup m_setup;
    QList<Place> m_places;
    std::map<QString, QString> m_accounts;
    QSet<QString> m_chosen;
    std::optional<QList<ClaudeCodeSetup::Outcome>> m_outcomes;
    QString m_problem;
};

// The notices list's model: the update action with its problem text, and the
// requests its buttons make.
class ClaudeCodeNotices final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeCodeNotices)
public:
    ClaudeCodeNotices(ClaudeCodeWatch &watch, ClaudeCodeWatch::MakeSetup makeSetup, QObject *parent = nullptr);

    // The notices the list shows: all but "found".
    QList<ClaudeCodeWatch::Notice> shown() const;
    QString title(const ClaudeCodeWatch::Notice &notice) const;
    QString secondaryLine(const ClaudeCodeWatch::Notice &notice) const;
    static QString brokenText(bool limits, bool sessions);
    // The request of a notice's connect button.
    ClaudeConnectRequest request(const ClaudeCodeWatch::Notice &notice) const;

    // Turns down the notice with this id ("Agora não").
    void dismiss(const QString &noticeID) { m_watch.dismiss(noticeID); }
    // Rewrites the scripts and updates outdated hooks, then refreshes.
    void updateConnection();
    // The request of the notice with this id (a default one when unknown).
    ClaudeConnectRequest requestFor(const QString &noticeID) const;
    // The label of a shown notice's main button ("Conectar…", "Conectar de
    // novo…" or "Atualizar"), and whether that button can be pressed.
    QString actionText(const ClaudeCodeWatch::Notice &notice) const;
    bool isActionEnabled(const ClaudeCodeWatch::Notice &notice) const;

    QString problem() const { return m_problem; }
    bool needsConnecting() const { return m_needsConnecting; }

Q_SIGNALS:
    void problemChanged();
    void needsConnectingChanged();
    // What shown() and the button texts give may have changed.
    void rowsChanged();

private:
    void setProblem(const QString &problem);

    ClaudeCodeWatch &m_watch;
    ClaudeCodeWatch::MakeSetup m_makeSetup;
    QString m_problem;
    bool m_needsConnecting = false;
};

// The Claude Code page's connection actions.
// A new feed token: its hash pending in the store (saved at once), the scripts
// rewritten with it. Nothing happens while the server does not listen.
// Returns whether the scripts were written; when they were not and the old
// token is still what they post with, the previous pending hash and port
// come back, so the scripts never hold a refused token.
bool changeFeedToken(FeedStore &feeds, std::optional<quint16> runningPort, const ClaudeCodeSetup &setup);
// At launch, once the server runs: when a feed token is installed, writes the
// files again with the current port (the wrapper only if it exists).
// Returns whether anything was written.
bool reinstallWithPort(const ClaudeCodeSetup &setup, quint16 port);
// Takes out what the app added to Claude Code, then clears the feed store and
// tells the watch, in that order. Returns the outcomes of the places whose
// edit failed (they keep what they still run).
QList<ClaudeCodeSetup::Outcome> disconnectClaudeCode(const ClaudeCodeSetup &setup, FeedStore &feeds, ClaudeCodeWatch &watch);

} // namespace brimtile
