// Programs started from a worker thread, and a library reading the process's
// environment there, while the main thread hands activation tokens to the
// window system, as the clipboard's copies, a volume change and a panel's
// clicks do. Also built with AddressSanitizer (see linux.cmake), which
// catches a read of the process's environment on the worker while the main
// thread changes it. A window whose token has to wait for the worker's read
// asks from the event loop a moment later: every one asks in the end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "base/childprocess.h"
#include "base/environment.h"
#include "platform/desktopsession.h"

using namespace brimtile;

namespace {

// Enough runs and tokens that the two threads overlap many times over.
constexpr int kRuns = 300;
constexpr int kTokens = 5000;

// The AddressSanitizer build runs without the tests' own main, which makes
// the application object.
std::unique_ptr<QCoreApplication> applicationIfNone()
{
    static int argc = 1;
    static char name[] = "test_sharedenvironment";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

TEST(SharedEnvironment, ChildrenStartOnAWorkerWhileTheMainThreadSpendsTokens)
{
    const auto application = applicationIfNone();
    const auto session = makeDesktopSession(Environment::inherited());
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    std::atomic<int> failed{0};
    std::atomic<int> sawToken{0};
    // As a copy from the background: a program fed on its standard input,
    // then one that tells what environment it got.
    std::thread worker([&] {
        ChildRun::Options copying;
        copying.input = "texto copiado";
        while (!stop) {
            const ChildRun copy = ChildRun::run(QStringLiteral("/bin/cat"), {}, session->childEnvironment(), copying);
            const ChildRun env = ChildRun::run(QStringLiteral("/usr/bin/env"), {}, session->childEnvironment(), {});
            if (!copy.succeeded() || copy.output != "texto copiado" || !env.succeeded())
                ++failed;
            if (env.output.contains(Environment::kActivationTokenVariable))
                ++sawToken;
            // As libpulse connecting: it reads the variables itself.
            session->readProcessEnvironment([&] {
                std::size_t length = 0;
                for (char **entry = environ; *entry; ++entry)
                    length += std::strlen(*entry);
                if (length == 0 || !std::getenv("PATH"))
                    ++failed;
            });
            ++runs;
        }
    });
    QObject window;
    int tokens = 0;
    int spent = 0;
    int asked = 0;
    while (runs < kRuns || tokens < kTokens) {
        // As a click on the tray item: the panel's token is handed over, then
        // spent by the window it brings forward, or dropped. While a window
        // asks, the process's table of variables grows by one and is moved.
        session->setActivationToken("panel-token-" + QByteArray::number(tokens));
        if (tokens % 2) {
            session->setActivationToken({});
        } else {
            session->spendActivationToken(&window, [&asked] {
                ++asked;
                qunsetenv(Environment::kActivationTokenVariable);
            });
            ++spent;
        }
        ++tokens;
        QCoreApplication::processEvents();
    }
    stop = true;
    worker.join();
    const QDeadlineTimer drained(std::chrono::seconds(5));
    while (asked < spent && !drained.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(asked, spent) << "a window's request was lost";
    EXPECT_GE(runs.load(), kRuns);
    EXPECT_EQ(failed.load(), 0) << "of " << runs.load() << " runs";
    EXPECT_EQ(sawToken.load(), 0) << "a program got a token meant for the app's window";
}

} // namespace
