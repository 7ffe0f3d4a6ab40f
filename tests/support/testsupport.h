#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>
#include <QString>

namespace brimtile::test {

// Whether every test must run: the test command (scripts/test.sh, which CI
// runs) sets BRIMTILE_TESTS_MUST_RUN=1. There a test that cannot run here
// fails; run by hand, it skips.
bool everyTestMustRun();

// The end of BRIMTILE_SKIP(): the message says what is missing (a program
// and its package, a permission, a device).
class CannotRunHere final {
public:
    CannotRunHere(const char *file, int line)
        : m_file(file)
        , m_line(line)
    {
    }
    void operator=(const ::testing::Message &what) const;

private:
    const char *m_file;
    int m_line;
};

// Ends the current test (or fixture set-up) as one that cannot run here:
// a fatal failure under the test command, a skip otherwise. Used as
// GTEST_SKIP() is, in functions that return nothing:
//
//     if (!found)
//         BRIMTILE_SKIP() << "curl is not installed (Debian package curl)";
#define BRIMTILE_SKIP() return ::brimtile::test::CannotRunHere(__FILE__, __LINE__) = ::testing::Message()

// In the X11 suites (tests/actions/x11main.cpp starts their Xvfb): ends the
// test through BRIMTILE_SKIP() when there is no X server.
#define BRIMTILE_SKIP_WITHOUT_X11()                                                                                    \
    do {                                                                                                               \
        if (!qEnvironmentVariableIsEmpty("BRIMTILE_NO_X11"))                                                           \
            BRIMTILE_SKIP() << "no X server: " << qgetenv("BRIMTILE_NO_X11").toStdString();                           \
    } while (false)

// The folder of the test sources, for fixtures: testsDir() + "/feeds/data/…".
QString testsDir();

// Runs the Qt event loop until pred() holds or timeout passes; returns pred().
bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the Qt event loop for the given time.
void spin(std::chrono::milliseconds duration);

// Sets an environment variable (or, without a value, unsets it) for the life
// of the object, then puts back what was there (or unsets it).
class ScopedEnv final {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    explicit ScopedEnv(const char *name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The messages logged in one category while it lives, as "warning: text"
// (or debug, info, critical), in order. Messages of other categories go on to
// the handler before it.
class CategoryLog final {
public:
    explicit CategoryLog(const char *category);
    ~CategoryLog();
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    QStringList lines() const;
    // How many lines contain text.
    int count(const QString &text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QByteArray m_category;
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// A small file system of the current test's own that it may fill: a tmpfs of
// sizeKiB mounted at a fresh folder in a private mount namespace, so that
// nothing else sees it and it goes away with the test. The test is run a
// second time, alone, inside that namespace (unshare as root): there this
// returns the folder. In the first run it returns nothing once the second run
// has ended, with the second run's failures reported as the test's own, or
// with the test ended by BRIMTILE_SKIP() where it cannot mount (not root).
//
//     const auto folder = test::smallTmpfs(1024);
//     if (!folder)
//         return;
std::optional<QString> smallTmpfs(int sizeKiB);

// Writes into a file in folder until its file system is full; the file's path.
QString fillFileSystem(const QString &folder);

} // namespace brimtile::test
