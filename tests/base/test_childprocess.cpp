// Helper programs: looked up on PATH, fed from memory, and what they leave
// running behind them.
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/childprocess.h"
#include "base/environment.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// Creates the parent folder first, since writing a file does not make one. The body gets a shell's
// first line and the mode is set last: owner read, write and execute, or without execute for a
// file the lookup has to pass over.
void writeProgram(const QString &path, const QByteArray &body, bool executable = true)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Signal 0 delivers nothing and only asks whether the pid exists. A process that has ended but is
// not yet reaped still passes that check, so its state is read as well.
bool running(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    // The state letter comes after the command name, which stands in brackets and may hold
    // brackets or spaces itself, so the search is for the last one. In "42 (sh) S 1" that is index
    // 6, and index 8 gives "S"; "Z" would be a zombie.
    const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// Each folder ahead of "first" holds a tool that must be passed over for its own reason: a
// relative entry, a file without execute permission, and a folder bearing the program's name.
TEST(FindProgram, TakesTheFirstExecutableInAnAbsoluteFolderOfPath)
{
    QTemporaryDir root;
    const QString cwd = QDir::currentPath();
    // From here relative/tool really can be reached through the relative entry, so passing over it
    // shows a rule of the lookup and not just a missing file.
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    writeProgram(root.filePath(QStringLiteral("relative/tool")), "exit 0\n");
    writeProgram(root.filePath(QStringLiteral("plain/tool")), "exit 0\n", false);
    QDir().mkpath(root.filePath(QStringLiteral("folder/tool")));
    writeProgram(root.filePath(QStringLiteral("first/tool")), "exit 0\n");
    writeProgram(root.filePath(QStringLiteral("second/tool")), "exit 0\n");
    const QByteArray path = "relative:" + QFile::encodeName(root.filePath(QStringLiteral("plain"))) + ":"
                            + QFile::encodeName(root.filePath(QStringLiteral("folder"))) + "::"
                            + QFile::encodeName(root.filePath(QStringLiteral("first"))) + ":"
                            + QFile::encodeName(root.filePath(QStringLiteral("second")));
    {
        // Scoped to this block, so that the lookups on the taken environment below have to use the
        // PATH it carries.
        test::ScopedEnv env("PATH", path);
        EXPECT_EQ(findProgram(QStringLiteral("tool")), root.filePath(QStringLiteral("first/tool")));
        EXPECT_EQ(findProgram(QStringLiteral("absent")), std::nullopt);
    }
    // Along the PATH of an environment taken earlier, the same way.
    const Environment taken = Environment().with(QStringLiteral("PATH"), QFile::decodeName(path));
    EXPECT_EQ(taken.findProgram(QStringLiteral("tool")), root.filePath(QStringLiteral("first/tool")));
    EXPECT_EQ(taken.findProgram(QStringLiteral("absent")), std::nullopt);
    // Goes back before root goes out of scope, so the process is not left standing in a temporary
    // folder that is being removed.
    QDir::setCurrent(cwd);
}

// Runs env without arguments, which prints what it was given, one NAME=value a line. The first run
// compares the whole output, so a single extra variable would fail it; the second looks only for
// the lines that matter.
TEST(ChildRun, TheChildGetsTheEnvironmentItIsGivenAndNothingOfTheProcesssOwn)
{
    const test::ScopedEnv own("BRIMTILE_TEST_OWN", "do processo");
    const test::ScopedEnv token(Environment::kActivationTokenVariable, "panel-token");
    const Environment given = Environment()
                                  .with(QStringLiteral("UM"), QStringLiteral("1"))
                                  .with(QStringLiteral("DOIS"), QStringLiteral("dois ✓ com espaço"));
    // The program is named by its full path, as the given environment has no PATH.
    const ChildRun run = ChildRun::run(QStringLiteral("/usr/bin/env"), {}, given, {});
    ASSERT_TRUE(run.succeeded());
    // The order is part of the expectation: DOIS comes before UM although UM was added first.
    EXPECT_EQ(QString::fromUtf8(run.output), QStringLiteral("DOIS=dois ✓ com espaço\nUM=1\n"));

    // What the process would hand on: all of its own but the token.
    const Environment inherited = Environment::inherited();
    EXPECT_EQ(inherited.value(QStringLiteral("BRIMTILE_TEST_OWN")), QStringLiteral("do processo"));
    EXPECT_FALSE(inherited.contains(QString::fromLatin1(Environment::kActivationTokenVariable)));
    // Asks the child too, since checking the object alone would not show what is really handed
    // over at the start.
    const ChildRun handed = ChildRun::run(QStringLiteral("/usr/bin/env"), {}, inherited, {});
    ASSERT_TRUE(handed.succeeded());
    EXPECT_TRUE(handed.output.contains("BRIMTILE_TEST_OWN=do processo\n"));
    EXPECT_FALSE(handed.output.contains(Environment::kActivationTokenVariable));
}

TEST(ChildRun, FeedsItsInputFromMemoryWhateverItsSize)
{
    // The short text has a line break, quotes, a multi-byte character and a leading -n, which must
    // all come through as plain bytes. The other is 1 << 20 = 1048576 bytes, more than a pipe
    // holds by default, so writing it all before reading any output would leave both sides
    // waiting.
    for (const QByteArray &input : {QByteArray("texto ✓\n-n \"duas\""), QByteArray(1 << 20, 'x')}) {
        ChildRun::Options options;
        options.input = input;
        const ChildRun run = ChildRun::run(QStringLiteral("/bin/cat"), {}, Environment::inherited(), options);
        EXPECT_TRUE(run.succeeded()) << input.size();
        EXPECT_EQ(run.output, input) << input.size();
    }
    // With no input set, cat must meet the end of its input at once; otherwise it would wait and
    // the run would not finish.
    const ChildRun empty = ChildRun::run(QStringLiteral("/bin/cat"), {}, Environment::inherited(), {});
    EXPECT_TRUE(empty.succeeded());
    EXPECT_TRUE(empty.output.isEmpty());
}

TEST(ChildRun, WhatItLeavesRunningStaysOnlyWhenMeantTo)
{
    for (const bool keep : {false, true}) {
        ChildRun::Options options;
        options.keepLeftBehind = keep;
        // The shell leaves a sleep behind, its standard output on /dev/null so
        // that the run's output ends with the shell.
        const ChildRun run = ChildRun::run(QStringLiteral("/bin/sh"),
                                           {QStringLiteral("-c"), QStringLiteral("/bin/sleep 30 >/dev/null & echo $!")},
                                           Environment::inherited(), options);
        ASSERT_TRUE(run.succeeded()) << keep;
        // The shell's $! is the pid of the sleep, printed with a line break that has to go before
        // the conversion.
        const pid_t left = pid_t(run.output.trimmed().toInt());
        // A failed conversion gives 0, and kill with pid 0 would hit the test's own process group,
        // so the test has to stop here.
        ASSERT_GT(left, 0);
        // Polled because a killed process does not vanish at once. When it is kept, the condition
        // holds from the first look, and the kill below then clears it away.
        EXPECT_TRUE(test::waitUntil([&] { return running(left) == keep; })) << "kept: " << keep;
        ::kill(left, SIGKILL);
    }
}

} // namespace
