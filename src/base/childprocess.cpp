/*
 * Starts a program with posix_spawn, collects what it prints through a pipe and turns the way it
 * ended into a status; a second group of functions looks programs up along a PATH. run() reads the
 * pipe in short waits, so that the time limit, a cancellation and the child's exit are noticed
 * between reads. The exit is first seen without reaping, then the process group is killed unless
 * what is left of it may stay, and the child is reaped last. That order keeps the group's number
 * from being reused before the kill.
 */
#include "base/childprocess.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace brimtile {

namespace {

// Owns the bytes behind a null-terminated array of C strings, as argv and envp need. Add
// everything first: finish() takes the addresses, which are good only while this object stays
// alive and unchanged.
struct CStrings {
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;

    void add(const QByteArray &text) { storage.push_back(text); }
    char **finish()
    {
        pointers.clear();
        for (QByteArray &item : storage)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// A null pointer means that the run cannot be cancelled.
bool isCancelled(const std::atomic<bool> *cancelled)
{
    return cancelled && cancelled->load();
}

// True when pid has ended. It is not reaped: as a zombie it keeps its
// process group's number from being given to another process.
bool hasEnded(pid_t pid)
{
    // Zeroed because waitid with WNOHANG also returns 0 while the child is still running; si_pid
    // then stays 0 and differs from pid.
    siginfo_t info {};
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid == pid;
}

// Waits up to `wait` for pid to end (not when cancelled); true when it did.
bool endsWithin(pid_t pid, std::chrono::milliseconds wait, const std::atomic<bool> *cancelled)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (hasEnded(pid))
            return true;
        // The exit is looked for first, so a wait of 0 still takes one look, and a child that has
        // ended counts as ended even when cancelled.
        if (timer.elapsed() >= wait.count() || isCancelled(cancelled))
            return false;
        ::usleep(10000);
    }
}

void reap(pid_t pid, int *status)
{
    // A signal can interrupt the wait; giving up then would leave a zombie.
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // One write may take only part of the bytes, so the next starts where it stopped. A return
        // of 0 counts as failure, which keeps the loop from spinning.
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Ends the child's whole process group and reaps the child. A child still
// running gets a polite request first, then force; what an ended child left
// behind in its group is ended at once.
void endGroup(pid_t pid, bool ended, int *status)
{
    if (!ended) {
        ::kill(-pid, SIGTERM);
        // No cancel flag here: a cancelled run would otherwise skip the grace period. The result
        // doesn't matter, as SIGKILL follows either way. A run with a limit of 5000 ms can
        // therefore take about 6000 ms.
        endsWithin(pid, std::chrono::milliseconds(1000), nullptr);
    }
    ::kill(-pid, SIGKILL);
    reap(pid, status);
}

} // namespace

ChildRun ChildRun::run(const QString &program, const QStringList &arguments, const Environment &environment,
                       const Options &options)
{
    // Starts out as FailedToStart, so the early returns below need no status of their own.
    ChildRun result;

    CStrings argv;
    argv.add(program.toLocal8Bit());
    for (const QString &argument : arguments)
        argv.add(argument.toUtf8());

    CStrings envp;
    for (const QByteArray &entry : environment.entries())
        envp.add(entry);

    // The input waits in an anonymous file in memory, read from its start:
    // the child takes it at its own pace and nothing here blocks on it.
    int inputFd = -1;
    if (!options.input.isEmpty()) {
        inputFd = ::memfd_create("input", MFD_CLOEXEC);
        // Writing leaves the file offset at the end, and the child shares that offset: without the
        // seek back it would read nothing.
        if (inputFd < 0 || !writeAll(inputFd, options.input) || ::lseek(inputFd, 0, SEEK_SET) != 0) {
            if (inputFd >= 0)
                ::close(inputFd);
            return result;
        }
    }

    int pipeFds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile, where a stray write
    // end would hold the output open. The dup2 below gives the child a copy without that flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (inputFd >= 0)
            ::close(inputFd);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A blocked signal mask and ignored signals survive an exec, so the child gets an empty mask
    // and the default action for these four; otherwise it might not react to SIGTERM.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the child lead a new group numbered like its pid, which is why endGroup() can
    // signal -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must be a path. It returns an error number
    // instead of setting errno.
    const int spawned = ::posix_spawn(&pid, argv.storage.front().constData(), &actions, &attributes, argv.finish(),
                                      envp.finish());
    // The parent's write end has to be closed as well: while it is open, read never reports the
    // end of the output.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    if (inputFd >= 0)
        ::close(inputFd);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // ended means that the exit was seen but not yet reaped; open means that more output may come.
    bool ended = false;
    bool open = true;
    enum class Stop { None, Timeout, TooLarge, Cancelled } stop = Stop::None;
    char buffer[65536];
    while (open) {
        const qint64 left = options.timeout.count() - timer.elapsed();
        if (left <= 0) {
            stop = Stop::Timeout;
            break;
        }
        if (isCancelled(options.cancelled)) {
            stop = Stop::Cancelled;
            break;
        }
        pollfd fd{pipeFds[0], POLLIN, 0};
        // At most 50 ms per wait: with 5000 ms left it waits 50, with 20 left only 20.
        const int ready = ::poll(&fd, 1, int(std::min<qint64>(left, 50)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, got);
                // Output of exactly maxOutput bytes is still accepted; one byte more stops the
                // run.
                if (result.output.size() > options.maxOutput) {
                    stop = Stop::TooLarge;
                    break;
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
            }
        }
        if (!ended && hasEnded(pid)) {
            ended = true;
            // Take what is already written, then stop even if a grandchild
            // still holds the pipe.
            for (;;) {
                pollfd rest{pipeFds[0], POLLIN, 0};
                if (::poll(&rest, 1, 0) <= 0)
                    break;
                const ssize_t more = ::read(pipeFds[0], buffer, sizeof buffer);
                if (more <= 0)
                    break;
                result.output.append(buffer, more);
                if (result.output.size() > options.maxOutput) {
                    stop = Stop::TooLarge;
                    break;
                }
            }
            open = false;
        }
    }
    ::close(pipeFds[0]);

    // A child can close its output and keep running, so the end of the output is not taken for its
    // exit.
    if (stop == Stop::None && !ended) {
        // Output closed: wait for the exit within what is left of the time.
        const qint64 left = std::max<qint64>(0, options.timeout.count() - timer.elapsed());
        if (endsWithin(pid, std::chrono::milliseconds(left), options.cancelled))
            ended = true;
        else
            stop = isCancelled(options.cancelled) ? Stop::Cancelled : Stop::Timeout;
    }
    // Leftovers stay only after a run that was not stopped; too much output found after the exit
    // still ends the group.
    if (ended && stop == Stop::None && options.keepLeftBehind)
        reap(pid, &status);
    else
        endGroup(pid, ended, &status);
    if (stop != Stop::None) {
        result.status = stop == Stop::Timeout ? Status::TimedOut
            : stop == Stop::TooLarge          ? Status::TooMuchOutput
                                              : Status::Cancelled;
        // A stopped run hands over no partial output.
        result.output.clear();
        return result;
    }
    if (WIFEXITED(status)) {
        result.status = Status::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        result.status = Status::Signalled;
    }
    return result;
}

QStringList pathCandidates(const QString &name)
{
    return pathCandidates(qEnvironmentVariable("PATH"), name);
}

QStringList pathCandidates(const QString &path, const QString &name)
{
    QStringList candidates;
    // For "/usr/bin:bin::/opt" and "ls" this gives "/usr/bin/ls" and "/opt/ls". Nothing is checked
    // on disk here.
    for (const QString &folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (folder.startsWith(QLatin1Char('/')))
            candidates.append(QDir(folder).filePath(name));
    }
    return candidates;
}

std::optional<QString> firstExecutable(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Folders often carry the execute bit too, so isFile() is needed to leave them out.
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> findProgram(const QString &name)
{
    return firstExecutable(pathCandidates(name));
}

} // namespace brimtile
