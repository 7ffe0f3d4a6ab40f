#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QtGlobal>
#include <QString>

namespace brimtile::test {

// The folder of the test sources, for fixtures: testsDir() + "/feeds/data/…".
QString testsDir();

// Runs the Qt event loop until pred() holds or timeout passes; returns pred().
bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the Qt event loop for the given time.
void spin(std::chrono::milliseconds duration);

// Sets an environment variable for the life of the object, then puts back
// what was there (or unsets it).
class ScopedEnv final {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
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

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// A small file system of the current test's own that it may fill: a tmpfs of
// sizeKiB mounted at a fresh folder in a private mount namespace, so that
// nothing else sees it and it goes away with the test. The test is run a
// second time, alone, inside that namespace (unshare as root): there this
// returns the folder. In the first run it returns nothing once the second run
// has ended, with the second run's failures reported as the test's own, or
// with the test skipped where it cannot mount (not root).
//
//     const auto folder = test::smallTmpfs(1024);
//     if (!folder)
//         return;
std::optional<QString> smallTmpfs(int sizeKiB);

// Writes into a file in folder until its file system is full; the file's path.
QString fillFileSystem(const QString &folder);

} // namespace brimtile::test
