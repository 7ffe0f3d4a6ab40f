// Programs started from a worker thread while the main thread hands activation
// tokens to the window system, as the clipboard's copies and a panel's clicks
// do. Also built with AddressSanitizer (see linux.cmake), which catches a
// read of the process's environment on the worker while the main thread
// changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/childprocess.h"
#include "base/environment.h"
#include "platform/desktopsession.h"

using namespace brimtile;

namespace {

// Enough runs and tokens that the two threads overlap many times over.
constexpr int kRuns = 300;
constexpr int kTokens = 5000;

TEST(SharedEnvironment, ChildrenStartOnAWorkerWhileTheMainThreadSetsAndDropsTokens)
{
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
            ++runs;
        }
    });
    int tokens = 0;
    while (runs < kRuns || tokens < kTokens) {
        // As a click on the tray item: the panel's token is handed over, then
        // spent or dropped. Each time the process's table of variables grows
        // by one and is moved.
        session->setActivationToken("panel-token-" + QByteArray::number(tokens));
        session->setActivationToken({});
        ++tokens;
    }
    stop = true;
    worker.join();
    EXPECT_GE(runs.load(), kRuns);
    EXPECT_EQ(failed.load(), 0) << "of " << runs.load() << " runs";
    EXPECT_EQ(sawToken.load(), 0) << "a program got a token meant for the app's window";
}

} // namespace
