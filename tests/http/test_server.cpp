// The listener: status, the port range, the announcement, the open-files
// limit, and peers on other addresses inside a network namespace.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTcpServer>

#include "netsupport.h"
#include "base/clock.h"
#include "platform/fake/fakeservicepublisher.h"
#include "http/openfiles.h"
#include "http/server.h"
#include "support/testsupport.h"

using namespace std::chrono_literals;

namespace brimtile {
namespace {

// A run of consecutive ports held by other listeners.
struct HeldPorts {
    quint16 first = 0;
    // The holder at index i listens on first + i; destroying it frees that port.
    std::vector<std::unique_ptr<QTcpServer>> holders;
    void release(quint16 port)
    {
        // Resets the pointer but keeps its slot, so the other ports keep their indices. A port
        // outside the run makes at() throw.
        holders.at(port - first).reset();
    }
};

// Lets the system pick the first port and then tries to take the ones right after it, starting
// over when one is in use. Returns nullopt after 50 failed attempts, which the tests assert on.
std::optional<HeldPorts> holdConsecutivePorts(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Created anew for each attempt, so a failed run frees its ports before the next try.
        HeldPorts held;
        auto first = std::make_unique<QTcpServer>();
        if (!first->listen(QHostAddress::Any, 0))
            continue;
        held.first = first->serverPort();
        // Keeps first + i within 16 bits: with a count of 3, a first port of 65532 still passes
        // and the last one is 65534.
        if (held.first > 65535 - count)
            continue;
        held.holders.push_back(std::move(first));
        bool ok = true;
        for (int i = 1; i < count && ok; ++i) {
            auto next = std::make_unique<QTcpServer>();
            ok = next->listen(QHostAddress::Any, static_cast<quint16>(held.first + i));
            held.holders.push_back(std::move(next));
        }
        if (ok)
            return held;
    }
    return std::nullopt;
}

// Notes the status at each change signal, so a test can check the whole sequence and not just the
// final state. It asks the server inside the slot, so the new status must be in place before the
// signal goes out.
struct StatusLog {
    explicit StatusLog(Server &server)
    {
        QObject::connect(&server, &Server::statusChanged, [this, &server] { seen.push_back(server.status()); });
    }
    std::vector<ServerStatus> seen;
};

// A range of 0 to 0 leaves the choice of port to the system; the tests read the real one from the
// status.
Server::Options txtOptions(quint16 first, quint16 last)
{
    Server::Options options;
    options.firstPort = first;
    options.lastPort = last;
    options.txtRecord = {{"proto", "1"}, {"id", "8C0F2D4E-TEST"}, {"os", "linux"}};
    return options;
}

TEST(ServerStatus, GoesFromStoppedThroughStartingToRunningAndIsAnnounced)
{
    SystemClock realClock;
    FakeServicePublisher publisher;
    // The clock and the publisher are declared first, so they outlive the server that refers to
    // them.
    Server server(txtOptions(0, 0), realClock, &publisher);
    StatusLog log(server);
    int announcedSignals = 0;
    QObject::connect(&server, &Server::isAnnouncedChanged, [&] { ++announcedSignals; });
    EXPECT_EQ(server.status(), ServerStatus::stopped());
    EXPECT_FALSE(server.isAnnounced());

    server.start();
    // start() reports "starting" before it returns; "running" is awaited through the event loop.
    EXPECT_EQ(server.status(), ServerStatus::starting());
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    const quint16 port = server.status().port;
    EXPECT_NE(port, 0);
    EXPECT_EQ(log.seen, (std::vector<ServerStatus> {ServerStatus::starting(), ServerStatus::running(port)}));

    EXPECT_TRUE(server.isAnnounced());
    EXPECT_EQ(announcedSignals, 1);
    EXPECT_EQ(publisher.current.type, QByteArray("_brimtile._tcp"));
    EXPECT_EQ(publisher.current.port, port);
    EXPECT_EQ(publisher.current.txt, server.options().txtRecord);

    // Again while running: nothing.
    server.start();
    // Leaves time for an unwanted second publish or status change to show up before the counts are
    // checked.
    test::spin(30ms);
    EXPECT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(publisher.calls, QStringList {QStringLiteral("publish:%1").arg(port)});

    // The system drops the service, then brings it back.
    publisher.report(false);
    EXPECT_FALSE(server.isAnnounced());
    publisher.report(true);
    EXPECT_TRUE(server.isAnnounced());
    // One signal for the first announcement, one for the loss, one for the return.
    EXPECT_EQ(announcedSignals, 3);
}

TEST(ServerPorts, MovesUpPastAPortHeldByAnotherProgram)
{
    SystemClock realClock;
    auto held = holdConsecutivePorts(1);
    ASSERT_TRUE(held);
    const quint16 taken = held->first;
    // Worked out as int so that the sum can't wrap: for a taken port of 65530 it is 65550, which
    // is then cut to 65535.
    const quint16 last = static_cast<quint16>(std::min<int>(taken + 20, 65535));
    Server server(txtOptions(taken, last), realClock, nullptr);
    StatusLog log(server);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    EXPECT_GT(server.status().port, taken);
    EXPECT_LE(server.status().port, last);
    EXPECT_EQ(log.seen.size(), 2u) << "the walk up the range does not touch the status";

    // Shows that the reported port is one that really accepts connections.
    test::RawClient client(server.status().port);
    EXPECT_TRUE(client.connected());
}

TEST(ServerPorts, FailsWhenEveryPortIsTakenAndStartsAgainFromTheFirst)
{
    SystemClock realClock;
    auto held = holdConsecutivePorts(3);
    ASSERT_TRUE(held);
    FakeServicePublisher publisher;
    // The range is exactly the three held ports, so none is left to listen on.
    Server server(txtOptions(held->first, static_cast<quint16>(held->first + 2)), realClock, &publisher);
    StatusLog log(server);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status() == ServerStatus::failed(); }));
    EXPECT_EQ(log.seen, (std::vector<ServerStatus> {ServerStatus::starting(), ServerStatus::failed()}));
    EXPECT_FALSE(server.isAnnounced());
    EXPECT_FALSE(publisher.published);

    // Freeing the middle port shows that a new start walks the range again: it must pass the first
    // port, still held, and stop at the second.
    const quint16 freed = static_cast<quint16>(held->first + 1);
    held->release(freed);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    EXPECT_EQ(server.status(), ServerStatus::running(freed));
    EXPECT_TRUE(server.isAnnounced());
    EXPECT_EQ(log.seen.back(), ServerStatus::running(freed));
}

// The server's current listener, as the test can reach it.
QTcpServer *listenerOf(Server &server)
{
    const auto listeners = server.findChildren<QTcpServer *>();
    // Gives null unless there is exactly one listener, so a leftover old one beside a new one
    // fails the callers' assertions.
    return listeners.size() == 1 ? listeners.front() : nullptr;
}

// Sends one request and collects all that comes back until the server closes the connection, which
// marks the end of the answer.
QByteArray askInfo(quint16 port)
{
    test::RawClient client(port);
    client.send("GET /api/v1/info HTTP/1.1\r\n\r\n");
    client.waitClosed();
    return client.received();
}

TEST(ServerListener, KeepsItsPortAfterAFailedAcceptWhileItStillListens)
{
    SystemClock realClock;
    Server server(txtOptions(0, 0), realClock, nullptr);
    server.setResponder(test::echoResponder());
    StatusLog log(server);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    const quint16 port = server.status().port;
    QTcpServer *listener = listenerOf(server);
    ASSERT_TRUE(listener);

    // What Qt does when accept() fails for one peer (a reset before it was
    // taken gives ECONNABORTED, a network error): it pauses and reports.
    for (const auto error : {QAbstractSocket::NetworkError, QAbstractSocket::UnsupportedSocketOperationError,
                             QAbstractSocket::SocketAccessError, QAbstractSocket::SocketResourceError}) {
        // Imitates the failure without a real one: accepting is paused first, so a request gets
        // through again only if the server resumes it.
        listener->pauseAccepting();
        Q_EMIT listener->acceptError(error);
        // Long enough for a wrong reaction, such as a restart on another port, to become visible.
        test::spin(150ms);
        ASSERT_EQ(server.status(), ServerStatus::running(port)) << error;
        // The same pointer means that the listener was kept, not replaced by one on the same port.
        ASSERT_EQ(listenerOf(server), listener) << error;
        EXPECT_EQ(askInfo(port), test::echoResponse("GET", "/api/v1/info", "127.0.0.1", 0).serialized()) << error;
    }
    // Still just "starting" and "running": none of the four errors touched the status.
    EXPECT_EQ(log.seen.size(), 2u);
}

TEST(ServerListener, MovesToTheNextPortWhenItCanNoLongerListen)
{
    SystemClock realClock;
    // Holding two neighbouring ports and then letting go of both yields a pair that was free a
    // moment ago, so the server can take the first and later move to the second.
    auto held = holdConsecutivePorts(2);
    ASSERT_TRUE(held);
    const quint16 first = held->first;
    held->release(first);
    held->release(static_cast<quint16>(first + 1));
    Server server(txtOptions(first, static_cast<quint16>(first + 1)), realClock, nullptr);
    server.setResponder(test::echoResponder());
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    ASSERT_EQ(server.status().port, first);
    QTcpServer *listener = listenerOf(server);
    ASSERT_TRUE(listener);

    // The listening socket stops listening under the server's feet.
    ASSERT_EQ(::shutdown(static_cast<int>(listener->socketDescriptor()), SHUT_RDWR), 0);
    // After shutdown() the descriptor is still open but Linux no longer accepts on it, so this
    // differs from the passing errors in the test before: the server has to leave the port.
    ASSERT_TRUE(test::waitUntil([&] { return server.status() == ServerStatus::running(first + 1); }));
    EXPECT_EQ(askInfo(first + 1), test::echoResponse("GET", "/api/v1/info", "127.0.0.1", 0).serialized());
}

TEST(OpenFilesLimit, StartRaisesTheSoftLimitToTheHardOne)
{
    SystemClock realClock;
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Half of a very small hard limit could leave too few descriptors for the test itself, and an
    // infinite one has no half.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max < 64)
        BRIMTILE_SKIP() << "no finite hard limit of open files to raise to";
    rlimit lowered = limit;
    // Lowers just the soft limit, which needs no privilege to raise again. With a hard limit of
    // 4096 it becomes 2048, and start() must bring it back to 4096.
    lowered.rlim_cur = limit.rlim_max / 2;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    Server server(txtOptions(0, 0), realClock, nullptr);
    server.start();
    rlimit after {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, limit.rlim_max);
    // Calling it again at the maximum is harmless and returns the limit now in force.
    EXPECT_EQ(raiseOpenFilesLimit(), static_cast<long>(limit.rlim_max));
}

// ---------------------------------------------------------------------------
// Peers on documentation addresses: this test moves itself into a network
// namespace of its own, where those addresses sit on the loopback device.

class OtherAddresses : public ::testing::Test {
protected:
    void SetUp() override
    {
        // unshare() moves the calling thread alone, so the namespace is taken from thread-self.
        // The descriptor is the way back in TearDown, and O_CLOEXEC keeps it out of the ip and
        // curl processes.
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (m_home < 0)
            BRIMTILE_SKIP() << "cannot keep the current network namespace";
        if (::unshare(CLONE_NEWNET) != 0)
            BRIMTILE_SKIP() << "creating a network namespace is not permitted here (needs root)";
        // Set once the move has succeeded; TearDown also runs after a skip and must know whether
        // there is anything to undo.
        m_inNamespace = true;
        // A new namespace has its loopback device down and without the test address, so both steps
        // are needed before a connection can be made.
        if (!ip({"link", "set", "lo", "up"}) || !ip({"addr", "add", "203.0.113.7/32", "dev", "lo"}))
            BRIMTILE_SKIP() << "cannot set up the namespace's loopback device (ip, Debian package iproute2)";
        // A failure here skips the IPv6 case and not the whole test. nodad makes the address
        // usable at once, without the wait for duplicate detection.
        m_ipv6 = ip({"-6", "addr", "add", "2001:db8::7/128", "dev", "lo", "nodad"});
    }

    void TearDown() override
    {
        if (m_inNamespace) {
            // An EXPECT, not an ASSERT, so the descriptor is closed below even when the return
            // fails.
            EXPECT_EQ(::setns(m_home, CLONE_NEWNET), 0);
        }
        if (m_home >= 0)
            ::close(m_home);
    }

    // The child process inherits this thread's namespace, so the command changes the private
    // loopback device.
    static bool ip(const QStringList &arguments)
    {
        return test::runProcess(QStringLiteral("ip"), arguments).exitCode == 0;
    }

    int m_home = -1;
    bool m_inNamespace = false;
    bool m_ipv6 = false;
};

TEST_F(OtherAddresses, ReachTheResponderWithTheirOwnAddress)
{
    SystemClock realClock;
    Server::Options options = txtOptions(0, 0);
    // Created after SetUp, so its listening socket belongs to the new namespace.
    Server server(options, realClock, nullptr);
    server.setResponder(test::echoResponder());
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    const quint16 port = server.status().port;

    struct Case {
        const char *address;
        bool ipv6;
    };
    // curl is optional: without it the raw client's checks still run.
    const bool haveCurl = test::runProcess(QStringLiteral("curl"), {QStringLiteral("--version")}).started;
    for (const Case c : {Case {"203.0.113.7", false}, Case {"2001:db8::7", true}}) {
        if (c.ipv6 && !m_ipv6)
            continue;
        const QHostAddress address(QString::fromLatin1(c.address));
        // The echoed answer contains the peer's address, so comparing it proves which address the
        // responder was given.
        const QByteArray expected = test::echoResponse("GET", "/api/v1/info", address.toString(), 0).serialized();

        test::RawClient client(port, address, address);
        ASSERT_TRUE(client.connected()) << c.address;
        client.send("GET /api/v1/info HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(client.waitClosed()) << c.address;
        EXPECT_EQ(client.received(), expected) << c.address;

        if (!haveCurl)
            continue;
        // An IPv6 address needs brackets in a URL, or its colons would be mistaken for the port's.
        const QString host = c.ipv6 ? QStringLiteral("[%1]").arg(c.address) : QString::fromLatin1(c.address);
        const auto result = test::runProcess(
            QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--interface"), QString::fromLatin1(c.address),
                                     QStringLiteral("http://%1:%2/api/v1/info").arg(host).arg(port)});
        EXPECT_EQ(result.exitCode, 0) << c.address << result.err.constData();
        // curl prints the body alone here, so the head is cut from the expected text.
        EXPECT_EQ(result.out, test::afterHead(expected)) << c.address;
    }
}

} // namespace
} // namespace brimtile
