/*
 * Helpers for tests that run real programs and scripts in a home folder of their own. A test fills
 * a TempHome, passes its env() to runProgram or runShell and reads the exit code and output from
 * the ProgramRun. runProgram blocks until the program ends, so use runShell when the program needs
 * an answer from the test's own event loop.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "base/jsoncoding.h"
#include "support/testsupport.h"

namespace brimtile::test {

struct ProgramRun {
    // Stays -1, with empty output, when the program did not start or did not end in time;
    // runProgram also gives -1 for a crash.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a real program with bytes on standard input; env entries (NAME=value)
// are set on top of the test's environment.
inline ProgramRun runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                             const QStringList &env = {}, int timeoutMs = 15000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : env) {
        // Split at the first equals sign, so a value may hold more of them: A=b=c sets A to b=c.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        environment.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(timeoutMs))
        return run;
    process.write(input);
    // Closing the input lets a program that reads to the end of it carry on; without this it would
    // wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone before its QProcess is destroyed.
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs a shell command as Claude Code does, without blocking the event loop
// that serves the posts: its output once it has ended.
inline ProgramRun runShell(const QString &command, const QByteArray &input, const QStringList &env)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Taken out before the entries are added, so a test sees this variable only if it passes it
    // itself, whatever the developer's shell has set.
    environment.remove("CLAUDE_CONFIG_DIR");
    for (const QString &pair : env) {
        const qsizetype eq = pair.indexOf('=');
        environment.insert(pair.left(eq), pair.mid(eq + 1));
    }
    process.setProcessEnvironment(environment);
    process.start("/bin/sh", {"-c", command});
    ProgramRun run;
    if (!process.waitForStarted())
        return run;
    process.write(input);
    process.closeWriteChannel();
    // waitUntil keeps events running while the command works. After 10 seconds the function gives
    // up, and the QProcess destructor kills the shell.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(10)))
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A home folder of its own for one test.
class TempHome {
public:
    TempHome() { QDir(m_dir.path()).mkpath(QStringLiteral(".")); }

    // Links are resolved, so that paths built here equal those from a program that resolves them,
    // for instance where the temporary folder is itself a link.
    QString path() const { return QDir(m_dir.path()).canonicalPath(); }
    QString file(const QString &relative) const { return path() + QLatin1Char('/') + relative; }

    void mkdir(const QString &relative) const { QDir().mkpath(file(relative)); }

    // Creates the parent folders first. The permissions are set after the bytes are written and
    // replace the default ones; without them the file keeps what it was created with.
    void write(const QString &relative, const QByteArray &bytes,
               std::optional<QFileDevice::Permissions> permissions = std::nullopt) const
    {
        QDir().mkpath(QFileInfo(file(relative)).absolutePath());
        writeFile(file(relative), bytes);
        if (permissions)
            QFile::setPermissions(file(relative), *permissions);
    }

    QByteArray read(const QString &relative) const { return readFile(file(relative)); }
    bool exists(const QString &relative) const { return QFileInfo::exists(file(relative)); }

    std::optional<Json> json(const QString &relative) const { return parseJson(read(relative)); }

    // The environment that makes the installed scripts use this home.
    QStringList env() const { return {QStringLiteral("HOME=") + path()}; }

private:
    // Deletes the folder with everything in it when the TempHome ends.
    QTemporaryDir m_dir;
};

inline QByteArray fixture(const QString &name)
{
    return readFile(testsDir() + QStringLiteral("/claude/data/") + name);
}

// A script needs the read right as well as the execute right, because the shell named in its first
// line opens it as a file.
inline const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup;

} // namespace brimtile::test
