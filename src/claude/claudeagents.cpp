/*
 * Corrects the session activities in the feeds by asking the Claude Code executable which sessions
 * it lists. tick() queues one job per account with live activity; runNext() takes them one at a
 * time and runs the executable on a worker thread, finishJob() merges the answer into the feeds,
 * and finishPoll() ends the round and schedules the next. m_polling keeps rounds from overlapping,
 * and m_misses carries absences from one merge to the next. After stop() no further poll starts.
 */
#include "claude/claudeagents.h"

#include <QDir>
#include <QPointer>
#include <QThreadPool>

#include <memory>

#include "base/childprocess.h"
#include "claude/claudecodefacts.h"
#include "claude/claudecodesetup.h"
#include "base/clock.h"
#include "base/offmainthread.h"

namespace brimtile {

namespace {

// The characters an account id may contain. Capitals are missing because accountID() lowers them
// beforehand, and so is '|', which lets finishJob() use it as a separator.
bool isAllowed(uint c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'.' || c == U'_' || c == U'@' || c == U'-';
}

bool isAlnum(uint c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// An absent or null member is fine and gives nothing; a member of another type also clears *ok.
// The flag is not set to true here, so one flag can cover several calls.
std::optional<QString> optionalString(const Json &object, const char *name, bool *ok)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        *ok = false;
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

ClaudeAgents::ClaudeAgents(FeedStore &feeds, QString home, Clock &clock, Environment environment, Options options,
                           QObject *parent)
    : QObject(parent)
    , m_feeds(feeds)
    , m_home(std::move(home))
    , m_clock(clock)
    , m_environment(std::move(environment))
    , m_options(std::move(options))
    , m_worker(std::make_unique<QThreadPool>())
{
    // One thread, so at most one piece of work runs at a time.
    m_worker->setMaxThreadCount(1);
    m_worker->setThreadPriority(QThread::LowPriority);
    if (!m_options.findClaude)
        m_options.findClaude = &ClaudeAgents::findClaude;
}

ClaudeAgents::ClaudeAgents(FeedStore &feeds, QString home, Clock &clock, Environment environment, QObject *parent)
    : ClaudeAgents(feeds, std::move(home), clock, std::move(environment), Options(), parent)
{
}

ClaudeAgents::~ClaudeAgents()
{
    stop();
}

void ClaudeAgents::stop()
{
    // The order matters: m_stopped makes late callbacks and timers do nothing, the flag tells the
    // running work to give up, and only then is the worker waited for. A second call, such as the
    // destructor's, finds nothing left to do.
    m_stopped = true;
    m_jobs.clear();
    m_cancelled->store(true);
    m_worker->waitForDone();
}

void ClaudeAgents::start()
{
    if (m_started || m_stopped)
        return;
    // The first poll comes one interval later, not at once; a caller who wants one now uses
    // tick().
    m_started = true;
    schedule();
}

void ClaudeAgents::schedule()
{
    // The next poll is scheduled when this one has finished (finishPoll), so
    // a poll already running (a direct tick()) schedules it instead.
    m_clock.schedule(m_options.interval, this, [this] {
        if (!m_polling && !m_stopped)
            tick();
    });
}

void ClaudeAgents::setPolling(bool polling)
{
    if (m_polling == polling)
        return;
    m_polling = polling;
    Q_EMIT isPollingChanged();
}

std::optional<QString> ClaudeAgents::findClaude(const QString &home)
{
    return firstExecutable(claudecode::executableCandidates(home)
                           + pathCandidates(claudecode::text(claudecode::kExecutableName)));
}

void ClaudeAgents::tick()
{
    if (m_polling || m_stopped)
        return;
    setPolling(true);
    m_jobs.clear();
    // Without an m_isWatched callback, or when it answers false, the executable is not even looked
    // for and the round ends here. finishPoll() still runs, so polling goes on and can pick up
    // work later.
    const auto claude = (!m_isWatched || !m_isWatched()) ? std::nullopt : m_options.findClaude(m_home);
    if (!claude) {
        finishPoll();
        return;
    }
    m_claude = *claude;

    // Folders whose ids collide post into one source: they are asked
    // together and merged once, so that neither marks the other's sessions
    // as gone.
    QStringList accounts;
    // This map sorts by id, so accounts keeps the order in which the ids first appeared.
    std::map<QString, QStringList> folders;
    for (const auto &place : ClaudeCodeSetup(m_home).places()) {
        for (const QString &folder : place.folders) {
            const QString account = accountID(folder);
            if (!folders.count(account))
                accounts.append(account);
            if (!folders[account].contains(folder))
                folders[account].append(folder);
        }
    }
    const QDateTime now = m_clock.now();
    for (const QString &account : accounts) {
        const FeedSource *source = nullptr;
        for (const FeedSource &candidate : m_feeds.sources()) {
            if (candidate.id == account && candidate.inGroup(kGroupID)) {
                source = &candidate;
                break;
            }
        }
        if (!source || !source->activity)
            continue;
        // An account whose activities have all ended or expired is left out, which saves starting
        // a process for it. New sessions of such an account are therefore not discovered by this
        // poll.
        const bool live = std::any_of(source->activity->begin(), source->activity->end(),
                                      [&](const FeedActivity &a) { return a.state != QLatin1String("ended") && a.isLive(now); });
        if (live)
            m_jobs.append({account, folders[account], *source->activity});
    }
    runNext();
}

void ClaudeAgents::runNext()
{
    if (m_jobs.isEmpty()) {
        finishPoll();
        return;
    }
    // The work runs on another thread, so everything it needs is copied into locals first and it
    // touches no member of this object. The cancel flag is shared instead, so that stop() can
    // reach it.
    const Job job = m_jobs.takeFirst();
    const QString claude = m_claude;
    const QString home = m_home;
    const Environment environment = m_environment;
    const auto timeout = m_options.timeout;
    const auto maxOutput = m_options.maxOutput;
    const std::shared_ptr<const std::atomic<bool>> cancelled = m_cancelled;
    const auto work = [=]() -> std::optional<QList<Session>> {
        QList<Session> all;
        QStringList seen;
        for (const QString &folder : job.folders) {
            // The default folder is asked without a configuration variable; other folders are
            // passed as a path under home.
            const std::optional<QString> configDir = folder == claudecode::text(claudecode::kConfigFolderName)
                ? std::nullopt
                : std::optional<QString>(QDir(home).filePath(folder));
            const auto listed = runAgents(claude, configDir, environment, timeout, maxOutput, cancelled.get());
            // One failed folder discards the whole account's answer: with a partial list, merge()
            // would take the sessions of the failed folder for gone.
            if (!listed)
                return std::nullopt;
            // Holds the ids from earlier folders only. If the first folder lists a and b and the
            // second b and c, the result is a, b, c, with b as the first folder reported it.
            const QStringList before = seen;
            for (const Session &session : *listed) {
                if (before.contains(session.sessionId))
                    continue;
                seen.append(session.sessionId);
                all.append(session);
            }
        }
        return all;
    };
    runOffMainThread(*m_worker, this, work, [this, job](const std::optional<QList<Session>> &sessions) {
        if (!m_stopped)
            finishJob(job, sessions);
    });
}

// Without an answer, the feeds and the miss counts stay as they were and the next job runs, so a
// failed call does not count as an absence.
void ClaudeAgents::finishJob(const Job &job, const std::optional<QList<Session>> &sessions)
{
    if (sessions) {
        const MergeResult merged = merge(job.account, job.activities, *sessions, m_misses, m_clock.now());
        // The separator belongs to the prefix, so that account "work" does not match the keys of
        // "work2".
        const QString prefix = job.account + QLatin1Char('|');
        for (auto it = m_misses.begin(); it != m_misses.end();) {
            if (it->first.startsWith(prefix))
                it = m_misses.erase(it);
            else
                ++it;
        }
        // The account's old counts were erased above, so a session that was listed again starts
        // from zero; only absences in consecutive merges add up.
        m_misses.insert(merged.misses.begin(), merged.misses.end());
        m_feeds.apply(merged.corrections, job.account);
    }
    runNext();
}

void ClaudeAgents::finishPoll()
{
    // Reset before the signal, so that a receiver may call tick() directly.
    setPolling(false);
    Q_EMIT pollFinished();
    // When start() was not called, a direct tick() stays a single round.
    if (m_started)
        schedule();
}

std::optional<QList<ClaudeAgents::Session>> ClaudeAgents::runAgents(const QString &claude,
                                                                    const std::optional<QString> &configDir,
                                                                    const Environment &environment,
                                                                    std::chrono::milliseconds timeout,
                                                                    qsizetype maxOutput,
                                                                    const std::atomic<bool> *cancelled)
{
    ChildRun::Options options;
    options.timeout = timeout;
    options.maxOutput = maxOutput;
    options.cancelled = cancelled;
    const QString configVariable = claudecode::text(claudecode::kConfigDirVariable);
    // For the default folder the variable is removed, not just left alone; an inherited value
    // would point the child at another folder.
    const Environment childEnvironment = configDir ? environment.with(configVariable, *configDir)
                                                   : environment.without(configVariable);
    const ChildRun run = ChildRun::run(claude, claudecode::agentsArguments(), childEnvironment, options);
    // Nothing means that the call failed, whereas an empty list means that no session is running.
    // merge() treats a session missing from a list as absent, so the two must stay apart.
    if (!run.succeeded())
        return std::nullopt;
    return decodeSessions(run.output);
}

std::optional<QList<ClaudeAgents::Session>> ClaudeAgents::decodeSessions(const QByteArray &output)
{
    const auto json = parseJson(output);
    if (!json || !json->is_array())
        return std::nullopt;
    QList<Session> sessions;
    // A single malformed element rejects the whole output, because skipping it would make a
    // running session look absent to merge().
    for (const Json &element : *json) {
        if (!element.is_object())
            return std::nullopt;
        const auto id = element.find("sessionId");
        const auto status = element.find("status");
        if (id == element.end() || !id->is_string() || status == element.end() || !status->is_string())
            return std::nullopt;
        bool ok = true;
        Session session;
        session.sessionId = QString::fromStdString(id->get<std::string>());
        session.statusText = QString::fromStdString(status->get<std::string>());
        session.status = Session::statusFrom(session.statusText);
        session.kind = optionalString(element, "kind", &ok);
        session.cwd = optionalString(element, "cwd", &ok);
        if (!ok)
            return std::nullopt;
        sessions.append(session);
    }
    return sessions;
}

// Turns a reported status into a feed state, given the state known so far. Idle depends on that
// past: after "working" or "waiting" it means "done", an earlier "done" stays "done", and a
// session without a past is "idle". For other there is no answer, and merge() then leaves the
// activity alone.
std::optional<QString> ClaudeAgents::state(Session::Status status, const std::optional<QString> &previous)
{
    switch (status) {
    case Session::Status::busy:
        return QStringLiteral("working");
    case Session::Status::waiting:
        return QStringLiteral("waiting");
    case Session::Status::idle:
        if (!previous)
            return QStringLiteral("idle");
        if (*previous == QLatin1String("working") || *previous == QLatin1String("waiting"))
            return QStringLiteral("done");
        return previous;
    case Session::Status::other:
        break;
    }
    return std::nullopt;
}

// The lifetime merge() sends with a state. "done" and "idle" fall through to 3600; "ended" gives
// 0, the same value merge() writes directly when it ends a session.
double ClaudeAgents::ttl(const QString &state)
{
    if (state == QLatin1String("working"))
        return 900;
    if (state == QLatin1String("waiting"))
        return 14400;
    if (state == QLatin1String("ended"))
        return 0;
    return 3600;
}

// Derives a feed source id from a folder name: ".claude-Work" is lowered, loses ".claude-" and
// gives "work", while ".claude" leaves nothing and gives "principal". Different folders may share
// an id, as ".claude-a b" and ".claude-a-b" both give "a-b"; tick() groups them for that reason.
QString ClaudeAgents::accountID(const QString &folder)
{
    QString text = folder;
    for (QChar &c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    qsizetype start = text.startsWith(QLatin1Char('.')) ? 1 : 0;
    if (text.mid(start).startsWith(QLatin1String("claude"))) {
        start += 6;
        if (text.mid(start).startsWith(QLatin1Char('-')))
            ++start;
        text = text.mid(start);
    }
    // Works on whole code points, so a character outside the basic plane becomes one hyphen, not
    // two.
    QList<uint> scalars = text.toUcs4();
    for (uint &c : scalars) {
        if (!isAllowed(c))
            c = U'-';
    }
    // The id must start with a letter or digit, so leading punctuation is dropped before the cut
    // to 32 characters; ".foo" gives "foo".
    qsizetype first = 0;
    while (first < scalars.size() && !isAlnum(scalars[first]))
        ++first;
    scalars = scalars.mid(first, 32);
    if (scalars.isEmpty())
        return QStringLiteral("principal");
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), scalars.size());
}

// The last part of the path: "/srv/app/" gives "app". An empty path or "/" has no parts and gives
// no label.
std::optional<QString> ClaudeAgents::folderLabel(const QString &cwd)
{
    const QStringList parts = cwd.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.last();
}

std::map<QString, ClaudeAgents::Session> ClaudeAgents::sessionsByID(const QList<Session> &sessions)
{
    std::map<QString, Session> index;
    // emplace() keeps the first entry when an id occurs twice.
    for (const Session &session : sessions)
        index.emplace(session.sessionId, session);
    return index;
}

// Compares the feed's activities with the listed sessions and returns corrections and new miss
// counts without changing anything itself. A live session must be absent from two merges in a row
// before it ends: the first absence of s1 in "work" stores "work|s1" as 1, the second finds that 1
// and sends "ended".
ClaudeAgents::MergeResult ClaudeAgents::merge(const QString &account, const QList<FeedActivity> &activities,
                                              const QList<Session> &sessions, const std::map<QString, int> &misses,
                                              const QDateTime &now)
{
    MergeResult result;
    const auto listed = sessionsByID(sessions);
    QStringList known;
    for (const FeedActivity &activity : activities) {
        // Recorded before the filter below, so that a listed session whose activity has ended or
        // expired is not added again as new by the last loop.
        known.append(activity.id);
        if (activity.state == QLatin1String("ended") || !activity.isLive(now))
            continue;
        const auto it = listed.find(activity.id);
        if (it != listed.end()) {
            // Sent even when the state is unchanged, so a session that stays "working" gets its
            // lifetime of 900 anew.
            if (const auto next = state(it->second.status, activity.state))
                result.corrections.append({activity.id, *next, std::nullopt, ttl(*next)});
            continue;
        }
        // An activity received this recently may not be in the list yet, so its absence does not
        // count, and no earlier miss is carried over.
        if (secondsBetween(activity.receivedAt, now) < kMinimumMissAge)
            continue;
        const QString key = account + QLatin1Char('|') + activity.id;
        const auto previous = misses.find(key);
        if (previous == misses.end() || previous->second <= 0)
            result.misses[key] = 1;
        else
            result.corrections.append({activity.id, QStringLiteral("ended"), std::nullopt, 0});
    }
    // Interactive sessions the feed does not know yet are added, labelled with the last part of
    // their working folder; others are passed over.
    for (const Session &session : sessions) {
        if (!session.isInteractive() || known.contains(session.sessionId))
            continue;
        if (const auto next = state(session.status, std::nullopt))
            result.corrections.append({session.sessionId, *next, folderLabel(session.cwd.value_or(QString())), ttl(*next)});
    }
    return result;
}

} // namespace brimtile
