#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/environment.h"
#include "claude/claudecodefacts.h"
#include "feeds/feedsource.h"
#include "feeds/feedstore.h"

class QThreadPool;

namespace brimtile {

class Clock;

// Asks Claude Code itself about its sessions: every interval, while a deck
// listens, runs `claude agents --json` for each account whose feed source has
// a live session activity, and writes state corrections into the feed store:
// state changes for known sessions, "ended" for sessions no longer listed
// (after two polls), and new activities for interactive sessions no hook has
// reported yet. The child process runs off the main thread, in a process group
// of its own, with a time limit; its group is ended after every run and when
// the poller stops. Every failure is silent.
class ClaudeAgents final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeAgents)
    Q_PROPERTY(bool isPolling READ isPolling NOTIFY isPollingChanged FINAL)
public:
    using Session = claudecode::AgentSession;

    struct Options {
        std::chrono::milliseconds interval{30000}; // from the end of one poll to the next
        std::chrono::milliseconds timeout{5000};   // per child process
        qsizetype maxOutput = 4 * 1024 * 1024;     // more counts as a failed run
        // The executable; by default the first of the usual places.
        std::function<std::optional<QString>(const QString &home)> findClaude;
    };

    struct MergeResult {
        QList<FeedStore::Correction> corrections;
        std::map<QString, int> misses; // this account's keys only
    };

    // The group whose sources the poller corrects.
    static inline const QString kGroupID = QStringLiteral("claude-code");
    // A session reported this recently is not counted as missing.
    static constexpr double kMinimumMissAge = 20;

    // environment: what the child processes get (the session's, taken on the
    // main thread: the worker never reads the process's own).
    ClaudeAgents(FeedStore &feeds, QString home, Clock &clock, Environment environment, Options options,
                 QObject *parent = nullptr);
    ClaudeAgents(FeedStore &feeds, QString home, Clock &clock, Environment environment, QObject *parent = nullptr);
    ~ClaudeAgents() override;

    // True while at least one deck event stream is open; set by the app entry.
    void setIsWatched(std::function<bool()> isWatched) { m_isWatched = std::move(isWatched); }

    // Starts polling (the first poll one interval from now) unless started.
    void start();
    // One poll now; isPolling() until it has finished (pollFinished()).
    // Ignored while a poll runs.
    void tick();
    bool isPolling() const { return m_polling; }
    // Stops for good (at quit; also on destruction): a running child and its
    // process group are ended and waited for, and no poll follows.
    void stop();

    const std::map<QString, int> &misses() const { return m_misses; }

    static std::optional<QString> findClaude(const QString &home);
    // Runs `claude agents --json` with environment (blocking: call it off
    // the main thread). `cancelled`, when given and set, ends the run early
    // (nothing).
    static std::optional<QList<Session>> runAgents(const QString &claude, const std::optional<QString> &configDir,
                                                  const Environment &environment,
                                                  std::chrono::milliseconds timeout, qsizetype maxOutput,
                                                  const std::atomic<bool> *cancelled = nullptr);
    static std::optional<QList<Session>> decodeSessions(const QByteArray &output);
    static MergeResult merge(const QString &account, const QList<FeedActivity> &activities,
                             const QList<Session> &sessions, const std::map<QString, int> &misses,
                             const QDateTime &now);
    static std::optional<QString> state(Session::Status status, const std::optional<QString> &previous);
    static double ttl(const QString &state);
    static QString accountID(const QString &folder);
    static std::optional<QString> folderLabel(const QString &cwd);
    static std::map<QString, Session> sessionsByID(const QList<Session> &sessions);

Q_SIGNALS:
    void isPollingChanged();
    void pollFinished();

private:
    struct Job {
        QString account;
        QStringList folders;
        QList<FeedActivity> activities;
    };
    void schedule();
    void runNext();
    void finishJob(const Job &job, const std::optional<QList<Session>> &sessions);
    void finishPoll();
    void setPolling(bool polling);

    FeedStore &m_feeds;
    QString m_home;
    Clock &m_clock;
    const Environment m_environment;
    Options m_options;
    std::function<bool()> m_isWatched;
    std::map<QString, int> m_misses;
    bool m_started = false;
    bool m_stopped = false;
    bool m_polling = false;
    // Shared with the worker thread, which may outlive a poll's bookkeeping.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    // One low-priority thread for the child processes.
    std::unique_ptr<QThreadPool> m_worker;
    QString m_claude;
    QList<Job> m_jobs;
};

} // namespace brimtile
