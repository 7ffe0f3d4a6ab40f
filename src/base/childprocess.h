#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/environment.h"

namespace brimtile {

// One short-lived helper program run to its end (or its time limit) without a
// shell: standard input from memory (or /dev/null), standard error on
// /dev/null, standard output collected while it runs. The child leads a
// process group of its own, and when the run ends, whichever way, the whole
// group is ended: at the time limit or when cancelled the child and its
// grandchildren, after a normal exit the grandchildren it left behind (unless
// they are meant to stay). The child gets the environment it is given and
// nothing of the process's own, which this never reads. Blocking; safe to
// call from any thread.
struct ChildRun final {
    enum class Status {
        Exited,        // exitCode holds its status
        FailedToStart, // the program could not be started
        TimedOut,      // still running at the limit: ended and reaped
        TooMuchOutput, // printed more than the limit: ended and reaped
        Signalled,     // ended by a signal of someone else
        Cancelled,     // cancelled from another thread: ended and reaped
    };

    struct Options {
        std::chrono::milliseconds timeout{5000};
        qsizetype maxOutput = 4 * 1024 * 1024;
        // Set from another thread to end the run early; watched every 50 ms.
        const std::atomic<bool> *cancelled = nullptr;
        // What the child reads on its standard input; it is handed over in
        // memory, never on a command line. Empty: /dev/null.
        QByteArray input;
        // After a normal exit, what the child left running in its group stays
        // (a program that leaves a server of its own behind on purpose).
        bool keepLeftBehind = false;
    };

    Status status = Status::FailedToStart;
    int exitCode = -1;
    QByteArray output;

    bool succeeded() const { return status == Status::Exited && exitCode == 0; }

    static ChildRun run(const QString &program, const QStringList &arguments, const Environment &environment,
                        const Options &options);
};

// Where a PATH of path would find a program called name: name in each
// absolute folder of path, in order (relative folders are skipped).
QStringList pathCandidates(const QString &path, const QString &name);
// The same along the process's own PATH, which is read: on the main thread
// only (Environment::pathCandidates on any other).
QStringList pathCandidates(const QString &name);

// The first of paths that is an executable file, or nothing.
std::optional<QString> firstExecutable(const QStringList &paths);

// The program called name that the process's PATH finds (its absolute
// path), or nothing: firstExecutable(pathCandidates(name)), on the main
// thread only. Every program the app looks up by name is found this one way
// (or along an Environment's PATH, which is the same rule).
std::optional<QString> findProgram(const QString &name);

} // namespace brimtile
