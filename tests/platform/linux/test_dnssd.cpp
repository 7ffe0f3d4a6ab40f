// The DNS-SD announcement through avahi. Each test runs a private D-Bus
// system bus (its own socket in a temporary folder) and an avahi-daemon
// inside a network and mount namespace of the test's own, where only the
// loopback device exists; nothing is announced on the machine's networks.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "http/netsupport.h"
#include "base/clock.h"
#include "platform/linux/dnssdpublisher.h"
#include "http/server.h"
#include "support/testsupport.h"

using namespace std::chrono_literals;

namespace brimtile {
namespace {

// Runs a real Server with a DnsSdPublisher and looks at the result from both sides: the server's
// own isAnnounced(), and what avahi-browse resolves. PrivateBus starts the bus before a suite's
// tests and keeps it, or the reason it could not, in static members that each test's SetUp reads.
// PrivateAvahi adds a daemon per test, which tests stop and start again to see the announcement go
// and return. The daemon sits in its own namespace, so the publisher and avahi-browse reach it
// only over the bus.
const char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// enable-dbus is what lets the publisher and avahi-browse talk to this daemon. With hinfo and
// workstation records off, the daemon adds none of its own host entries to the announced service.
const char avahiConfig[] = "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
                           "[wide-area]\nenable-wide-area=no\n"
                           "[publish]\npublish-hinfo=no\npublish-workstation=no\n";

// One private bus for the whole test program: the D-Bus library reads the
// bus address once per process.
class PrivateBus : public ::testing::Test {
protected:
    // A step that fails stores its reason and returns instead of failing here; SetUp then passes
    // that reason to every test of the suite.
    static void SetUpTestSuite()
    {
        // Static members outlive a suite, so an old reason would stop this one too.
        s_reason.clear();
        for (const char *tool : {"dbus-daemon", "avahi-daemon", "avahi-browse", "unshare", "ip"}) {
            // The second search covers the sbin folders, which an ordinary user's PATH often
            // leaves out.
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"}).isEmpty()) {
                s_reason = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
                return;
            }
        }
        s_dir = new QTemporaryDir;
        const QString socket = s_dir->filePath(QStringLiteral("bus"));
        // For a folder /tmp/t this gives unix:path=/tmp/t/bus, the same address that the listen
        // element in busConfig gets.
        s_busAddress = QStringLiteral("unix:path=") + socket;
        test::writeFile(s_dir->filePath(QStringLiteral("bus.conf")), QString::fromLatin1(busConfig).arg(socket).toUtf8());
        test::writeFile(s_dir->filePath(QStringLiteral("avahi.conf")), avahiConfig);
        s_bus = new QProcess;
        // With --nofork the daemon stays the direct child of s_bus, so terminate() in
        // TearDownTestSuite reaches it.
        s_bus->start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                      QStringLiteral("--config-file=") + s_dir->filePath(QStringLiteral("bus.conf"))});
        // A started process is not yet a listening one; the socket file appears only once the bus
        // has bound it.
        if (!s_bus->waitForStarted(5000) || !test::waitUntil([&] { return QFile::exists(socket); })) {
            s_reason = QStringLiteral("the private bus did not come up: ")
                + QString::fromLocal8Bit(s_bus->readAllStandardError());
            return;
        }
        // This process, avahi and avahi-browse all use the private bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_busAddress.toUtf8());
    }

    static void TearDownTestSuite()
    {
        // s_bus is still null when setup returned early over an absent tool; the deletes below
        // accept null as well.
        if (s_bus && s_bus->state() != QProcess::NotRunning) {
            s_bus->terminate();
            if (!s_bus->waitForFinished(3000))
                s_bus->kill();
        }
        delete s_bus;
        s_bus = nullptr;
        // Deleting the QTemporaryDir removes the folder with the socket and both config files, so
        // the bus has to be gone first.
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (!s_reason.isEmpty())
            BRIMTILE_SKIP() << s_reason.toStdString();
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QProcess *s_bus = nullptr;
    static inline QString s_busAddress;
    // Empty while the bus is usable.
    static inline QString s_reason;
};

class PrivateAvahi : public PrivateBus {
protected:
    void SetUp() override
    {
        PrivateBus::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before a daemon is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        startAvahi();
    }

    void TearDown() override { stopAvahi(); }

    // Also called in mid-test, after stopAvahi(). A skip in here returns only to the caller, which
    // must check IsSkipped() before it relies on the daemon.
    void startAvahi()
    {
        // A private /run keeps avahi's pid file and socket apart from any
        // daemon of the machine; the new network namespace holds only lo.
        const QString script = QStringLiteral(
            "set -e; mount -t tmpfs tmpfs /run; mkdir -p /run/avahi-daemon; ip link set lo up; "
            "exec avahi-daemon --no-drop-root --no-chroot --no-rlimits --no-proc-title -f '%1'")
                                   .arg(s_dir->filePath(QStringLiteral("avahi.conf")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A Unix socket with a path is reached through the file system, so the daemon can connect
        // to the bus from inside its new network namespace.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), s_busAddress);
        m_avahi = std::make_unique<QProcess>();
        m_avahi->setProcessEnvironment(env);
        // unshare becomes sh, and the script's exec turns sh into avahi-daemon, so m_avahi holds
        // the daemon itself and signals go straight to it. Under set -e a refused mount ends the
        // process at once.
        m_avahi->start(QStringLiteral("unshare"),
                       {QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("sh"),
                        QStringLiteral("-c"), script});
        if (!m_avahi->waitForStarted(5000))
            BRIMTILE_SKIP() << "cannot run unshare (Debian package util-linux)";
        // Running once its D-Bus name answers.
        const bool up = test::waitUntil(
            [&] {
                // A dead process ends the wait early with true; the check after the wait tells
                // this apart from a daemon that is up.
                if (m_avahi->state() == QProcess::NotRunning)
                    return true;
                return test::runProcess(QStringLiteral("avahi-browse"), {QStringLiteral("-at")}, 3s,
                                        {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + s_busAddress})
                           .exitCode
                    == 0;
            },
            10s);
        if (!up || m_avahi->state() == QProcess::NotRunning)
            BRIMTILE_SKIP() << "avahi-daemon could not run in a namespace here (needs root): "
                         << m_avahi->readAllStandardError().constData();
    }

    void stopAvahi()
    {
        // TearDown also runs after a skipped SetUp, when m_avahi may be null, and after a test
        // that has stopped the daemon itself.
        if (!m_avahi || m_avahi->state() == QProcess::NotRunning)
            return;
        m_avahi->terminate();
        if (!test::waitUntil([&] { return m_avahi->state() == QProcess::NotRunning; }, 5s))
            m_avahi->kill();
        m_avahi->waitForFinished(2000);
    }

    // avahi-browse's resolved lines for the service type.
    QList<QByteArrayList> browse()
    {
        const auto result = test::runProcess(
            QStringLiteral("avahi-browse"), {QStringLiteral("-rpt"), QStringLiteral("_brimtile._tcp")}, 10s,
            {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + s_busAddress});
        QList<QByteArrayList> resolved;
        for (const QByteArray &line : result.out.split('\n')) {
            if (line.startsWith("=;"))
                resolved << line.split(';');
        }
        return resolved;
    }

    std::unique_ptr<QProcess> m_avahi;
};

Server::Options announcedOptions()
{
    Server::Options options;
    // Port 0 lets the system choose a free port, so tests read the real one from status().
    options.firstPort = 0;
    options.lastPort = 0;
    options.txtRecord = {{"proto", "1"}, {"id", "5B1C7E0A-9D7F-4E7B-A2C4-000000000001"}, {"os", "linux"}};
    return options;
}

TEST_F(PrivateAvahi, AnnouncesThePortWithExactlyTheThreeTxtKeys)
{
    SystemClock realClock;
    DnsSdPublisher publisher(realClock, 200ms);
    Server server(announcedOptions(), realClock, &publisher);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    ASSERT_TRUE(test::waitUntil([&] { return server.isAnnounced(); }, 15s));

    const QByteArray port = QByteArray::number(server.status().port);
    QList<QByteArrayList> lines;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // An announced service may take a moment to resolve, so browsing is repeated until a
            // line with this server's port turns up.
            lines = browse();
            return std::any_of(lines.begin(), lines.end(), [&](const QByteArrayList &l) { return l.value(8) == port; });
        },
        15s));
    for (const QByteArrayList &line : lines) {
        if (line.value(8) != port)
            continue;
        EXPECT_EQ(line.value(4), QByteArray("_brimtile._tcp"));
        QByteArrayList txt = line.value(9).split(' ');
        // The order of TXT strings is not part of the check. Comparing the whole sorted list also
        // catches an extra key.
        std::sort(txt.begin(), txt.end());
        EXPECT_EQ(txt, (QByteArrayList {"\"id=5B1C7E0A-9D7F-4E7B-A2C4-000000000001\"", "\"os=linux\"", "\"proto=1\""}));
    }
}

TEST_F(PrivateAvahi, NotAnnouncedWhileTheDaemonIsGoneAndAgainWhenItReturns)
{
    SystemClock realClock;
    DnsSdPublisher publisher(realClock, 200ms);
    Server server(announcedOptions(), realClock, &publisher);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.isAnnounced(); }, 15s));

    stopAvahi();
    ASSERT_TRUE(test::waitUntil([&] { return !server.isAnnounced(); }, 10s));
    // Losing the daemon must end the announcement only, not the server.
    EXPECT_TRUE(server.status().isRunning());
    test::RawClient client(server.status().port);
    EXPECT_TRUE(client.connected()) << "the server keeps serving";

    startAvahi();
    EXPECT_TRUE(test::waitUntil([&] { return server.isAnnounced(); }, 15s));
}

// The service comes back as soon as the daemon appears on the bus, not at the
// next retry (here ten minutes away): after the daemon restarts, and when the
// app started before it.
TEST_F(PrivateAvahi, BrowsableAgainWithinSecondsOfTheDaemonsStart)
{
    SystemClock realClock;
    for (const bool daemonFirst : {true, false}) {
        SCOPED_TRACE(daemonFirst ? "the daemon restarts" : "the daemon starts after the app");
        // The first pass leaves its daemon running; it has to go so that the app is first this
        // time.
        if (!daemonFirst)
            stopAvahi();
        // Ten minutes outlasts every wait below, so a retry cannot be what brings the service
        // back.
        DnsSdPublisher publisher(realClock, 10min);
        Server server(announcedOptions(), realClock, &publisher);
        server.start();
        ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
        const QByteArray port = QByteArray::number(server.status().port);
        const auto browsable = [&] {
            const auto lines = browse();
            return std::any_of(lines.begin(), lines.end(), [&](const QByteArrayList &l) { return l.value(8) == port; });
        };
        if (daemonFirst) {
            ASSERT_TRUE(test::waitUntil([&] { return server.isAnnounced(); }, 15s));
            stopAvahi();
            // Without seeing the announcement go, the check after the restart could pass on the
            // old state.
            ASSERT_TRUE(test::waitUntil([&] { return !server.isAnnounced(); }, 10s));
        } else {
            // Gives the publisher time to find no daemon before one appears.
            test::spin(500ms);
            ASSERT_FALSE(server.isAnnounced());
        }

        startAvahi();
        if (IsSkipped() || HasFatalFailure())
            return;
        EXPECT_TRUE(test::waitUntil([&] { return server.isAnnounced(); }, 5s));
        // isAnnounced() is the app's own view; browsing shows that the daemon really offers the
        // service.
        EXPECT_TRUE(test::waitUntil(browsable, 5s)) << "not browsable within seconds of the daemon's start";
    }
}

// The bus runs but no DNS-SD daemon answers on it.
using NoDnsSdDaemon = PrivateBus;

TEST_F(NoDnsSdDaemon, TheServerRunsUnannounced)
{
    SystemClock realClock;
    DnsSdPublisher publisher(realClock, 100ms);
    Server server(announcedOptions(), realClock, &publisher);
    server.setResponder(test::echoResponder());
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.status().isRunning(); }));
    test::spin(400ms); // a few retries go by
    EXPECT_FALSE(server.isAnnounced());
    test::RawClient client(server.status().port);
    client.send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(), test::echoResponse("GET", "/", "127.0.0.1", 0).serialized());
}

} // namespace
} // namespace brimtile
