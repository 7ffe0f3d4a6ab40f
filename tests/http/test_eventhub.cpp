// Event streams over real connections: frames as a client reads them, the
// keep-alive on the injected clock, the stats sampler's start and stop,
// revocation, and a reader that falls behind.
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QTimer>

#include "netsupport.h"
#include "base/clock.h"
#include "platform/fake/fakeclock.h"
#include "http/eventhub.h"
#include "http/server.h"
#include "support/testsupport.h"

using namespace std::chrono_literals;

namespace brimtile {
namespace {

// Each test gets its own server on a real loopback socket and drives it from the test's thread.
// Calls on the hub such as sendWidgets are made directly, and the waits in between let the frames
// travel to the clients.
class EventStreams : public ::testing::Test {
protected:
    void startOn(Clock &clock, Server::Options options = {})
    {
        // Port 0 for both ends of the range lets the system pick a free port, so parallel runs
        // don't collide. The chosen port is then read back from status().port.
        options.firstPort = 0;
        options.lastPort = 0;
        server = std::make_unique<Server>(options, clock, nullptr);
        server->setResponder(test::echoResponder());
        server->start();
        // A fatal assertion in a helper returns only from the helper, so a test goes on after a
        // failed start.
        ASSERT_TRUE(test::waitUntil([&] { return server->status().isRunning(); }));
    }

    // A deck's stream, open once the hub holds it.
    std::unique_ptr<test::RawClient> open(const QString &deviceID)
    {
        // The wait below is for exactly one stream more than now. It doesn't fit an opening that
        // leaves the total unchanged, such as a device at its bound replacing its oldest stream;
        // such tests connect a RawClient themselves.
        const int before = server->events().streamCount();
        auto client = std::make_unique<test::RawClient>(server->status().port);
        client->send("GET /events/" + deviceID.toUtf8() + " HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(test::waitUntil([&] { return server->events().streamCount() == before + 1; }));
        // Waiting for the blank line after the head means a caller can split head from body at
        // once.
        EXPECT_TRUE(client->waitFor("\r\n\r\n"));
        return client;
    }

    // Parses everything received since the connection opened, on each call. Counts are therefore
    // cumulative and an index keeps naming the same item. Keep-alive comments are items too,
    // marked by their comment flag.
    static std::vector<test::SseItem> items(test::RawClient &client)
    {
        return test::parseSse(test::afterHead(client.received()));
    }

    SystemClock m_realClock; // declared before the server, so it outlives it
    std::unique_ptr<Server> server;
};

TEST_F(EventStreams, TheHeadKeepsTheConnectionOpenWithoutALength)
{
    startOn(m_realClock);
    auto client = open(QStringLiteral("deck-1"));
    const QByteArray head = client->received();
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Type: text/event-stream; charset=utf-8\r\n"));
    EXPECT_TRUE(head.contains("\r\nConnection: keep-alive\r\n"));
    EXPECT_FALSE(head.contains("Content-Length"));
    // Bytes from the deck are read and dropped; the stream stays.
    client->send("anything at all\r\n\r\n");
    // Nothing can be waited for when the expected result is that nothing happens, so a fixed time
    // passes before the check.
    test::spin(50ms);
    EXPECT_FALSE(client->isClosed());
    EXPECT_EQ(server->events().streamCount(), 1);
    // The deck leaving removes the stream.
    client->socket().disconnectFromHost();
    // The hub's stream and the server's connection are counted apart, so both must drop to zero.
    EXPECT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 0 && server->connectionCount() == 0; }));
}

// One broadcast and what it should look like on the wire. The payload is compared after parsing,
// so the table needn't spell out escaping.
struct EventCase {
    const char *name;
    std::function<void(EventHub &)> send;
    QString event;
    Json payload;
};

// Both streams are open before the first send, and the five sends run back to back. Matching by
// index therefore checks the order of delivery as well as the content.
TEST_F(EventStreams, EveryEventReachesEveryStreamAsOneFrame)
{
    startOn(m_realClock);
    auto first = open(QStringLiteral("deck-1"));
    auto second = open(QStringLiteral("deck-2"));

    Json reading = Json::object();
    reading["cpu"] = 12.5;
    reading["memory"] = Json {{"used", 3}, {"total", 8}};
    Json feed = Json::object();
    // The slash gives the escaping check at the end of the test something to find.
    feed["id"] = "claude-code/principal";
    feed["items"] = Json::array();
    const std::vector<EventCase> cases = {
        {"stats", [&](EventHub &hub) { hub.sendStats(reading); }, "stats", reading},
        {"feed", [&](EventHub &hub) { hub.sendFeed(feed); }, "feed", feed},
        {"widgets", [](EventHub &hub) { hub.sendWidgets(); }, "widgets", Json::object()},
        {"actions", [](EventHub &hub) { hub.sendActions(42); }, "actions", Json {{"revision", 42}}},
        {"state", [](EventHub &hub) { hub.sendState(QStringLiteral("keep-awake"), true); }, "state",
         Json {{"id", "keep-awake"}, {"active", true}}},
    };
    for (const EventCase &c : cases)
        c.send(server->events());

    for (test::RawClient *client : {first.get(), second.get()}) {
        // A fatal check, because the loop below indexes got by case number.
        ASSERT_TRUE(test::waitUntil([&] { return items(*client).size() == cases.size(); }));
        const auto got = items(*client);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_FALSE(got[i].comment);
            EXPECT_EQ(got[i].event, cases[i].event);
            // A line break inside the data would split it over several data lines, so the JSON has
            // to stay on one.
            EXPECT_FALSE(got[i].data.contains('\n'));
            EXPECT_EQ(parseJson(got[i].data), std::optional<Json>(cases[i].payload));
        }
        // The frame carries no id or retry line, and slashes are escaped.
        const QByteArray body = test::afterHead(client->received());
        // The leading line break ties the match to the start of a line, where a field name would
        // stand.
        EXPECT_FALSE(body.contains("\nid:"));
        EXPECT_FALSE(body.contains("retry:"));
        // Checked on the raw bytes, because parsing turns the escaped slash back into a plain one
        // and would hide the difference.
        EXPECT_TRUE(body.contains("claude-code\\/principal"));
    }
}

TEST_F(EventStreams, CurlReadsTheFramesUntilTheStreamIsRevoked)
{
    if (!test::runProcess(QStringLiteral("curl"), {QStringLiteral("--version")}).started)
        BRIMTILE_SKIP() << "curl is not installed (Debian package curl)";
    startOn(m_realClock);
    QTimer driver;
    bool sent = false;
    // runProcess doesn't return until curl ends, so the events have to come from a timer that
    // fires meanwhile. The timer ticks every 10 ms, does nothing until curl's stream is open, and
    // the sent flag keeps later ticks from sending again.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (sent || server->events().streamCount() != 1)
            return;
        sent = true;
        server->events().sendWidgets();
        server->events().sendActions(3);
        // Revoking comes last because it ends the response. That lets curl exit with 0; a stream
        // left open would run into --max-time and give an error code.
        server->events().revoke(QStringLiteral("deck-9"));
    });
    driver.start(10);
    const auto result = test::runProcess(
        QStringLiteral("curl"), {QStringLiteral("-sN"), QStringLiteral("--max-time"), QStringLiteral("10"),
                                 QStringLiteral("http://127.0.0.1:%1/events/deck-9").arg(server->status().port)});
    ASSERT_TRUE(sent);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    // Compared byte for byte, so an extra frame, a keep-alive or a different line ending fails
    // here.
    EXPECT_EQ(result.out, QByteArray("event: widgets\ndata: {}\n\n"
                                     "event: actions\ndata: {\"revision\":3}\n\n"
                                     "event: revoked\ndata: {}\n\n"));
    EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
}

TEST_F(EventStreams, KeepAliveEveryTwentyFiveSecondsWhileAStreamIsOpen)
{
    FakeClock clock;
    startOn(clock);
    auto client = open(QStringLiteral("deck-1"));
    EXPECT_TRUE(server->events().isPinging());

    // Counts the pings since the client connected, so the expected number grows by one per period.
    const auto pings = [&] {
        int n = 0;
        for (const auto &item : items(*client))
            n += item.comment && item.data == "ping";
        return n;
    };
    // One millisecond short of the period: 24999 + 1 = 25000 ms. The pair of steps pins the
    // interval from both sides, and the real 50 ms spin gives an early ping time to arrive.
    clock.advance(24999ms);
    test::spin(50ms);
    EXPECT_EQ(pings(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return pings() == 1; }));
    EXPECT_TRUE(test::afterHead(client->received()).endsWith(": ping\n\n"));
    clock.advance(25s);
    ASSERT_TRUE(test::waitUntil([&] { return pings() == 2; }));

    client->socket().disconnectFromHost();
    ASSERT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 0; }));
    EXPECT_FALSE(server->events().isPinging());
    // Four periods pass with no stream. The stream opened next must still get its ping after 25 s
    // of its own.
    clock.advance(100s); // nothing left to ping

    auto again = open(QStringLiteral("deck-1"));
    clock.advance(25s);
    EXPECT_TRUE(again->waitFor(": ping\n\n"));
}

// Stands in for the real sampler by counting calls. Stopping clears the latest reading, which is
// what the last step of the test relies on.
struct FakeSampler {
    int starts = 0;
    int stops = 0;
    std::optional<Json> latest;
    EventHub::StatsControl control()
    {
        // The order is start, stop, latest reading.
        return {[this] { ++starts; }, [this] {
                    ++stops;
                    latest.reset();
                },
                [this] { return latest; }};
    }
};

TEST_F(EventStreams, StatsSamplerRunsFromTheFirstStreamToTheLast)
{
    startOn(m_realClock);
    FakeSampler sampler;
    int readings = 0;
    server->events().setStatsControl(sampler.control());
    server->events().setOnReading([&] { ++readings; });

    // No stream: a broadcast is a no-op, nothing samples.
    server->events().sendStats(Json {{"cpu", 1}});
    EXPECT_EQ(sampler.starts, 0);
    // The reading callback runs even with no stream open, so it doesn't depend on anyone
    // listening.
    EXPECT_EQ(readings, 1);

    // An ordinary request closing leaves the hub idle.
    {
        test::RawClient plain(server->status().port);
        plain.send("GET / HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(plain.waitClosed());
    }
    // Only the end of an event stream may stop the sampler, not the end of any connection.
    EXPECT_EQ(sampler.stops, 0);

    auto a = open(QStringLiteral("deck-a"));
    EXPECT_EQ(sampler.starts, 1);
    test::spin(30ms);
    EXPECT_TRUE(items(*a).empty()) << "the first stream gets no reading at once";

    const Json reading {{"cpu", 37}};
    // The fake doesn't feed the hub, so the test sets the stored reading and broadcasts the same
    // value by hand.
    sampler.latest = reading;
    server->events().sendStats(reading);
    EXPECT_EQ(readings, 2);
    ASSERT_TRUE(test::waitUntil([&] { return items(*a).size() == 1; }));

    // A second stream gets the latest reading first, before anything else.
    auto b = open(QStringLiteral("deck-b"));
    server->events().sendWidgets();
    // Two items: the stored reading sent on opening, then the broadcast. The earlier stats
    // broadcast isn't replayed; the reading comes from the sampler's latest callback.
    ASSERT_TRUE(test::waitUntil([&] { return items(*b).size() == 2; }));
    EXPECT_EQ(items(*b)[0].event, QStringLiteral("stats"));
    EXPECT_EQ(parseJson(items(*b)[0].data), std::optional<Json>(reading));
    EXPECT_EQ(items(*b)[1].event, QStringLiteral("widgets"));

    a->socket().disconnectFromHost();
    ASSERT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 1; }));
    EXPECT_EQ(sampler.stops, 0);
    b->socket().disconnectFromHost();
    ASSERT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 0; }));
    EXPECT_EQ(sampler.stops, 1);

    // Live again: started anew, and no reading is left to send at once.
    auto c = open(QStringLiteral("deck-c"));
    // Three streams have opened and start has been called three times, against one stop. A start
    // callback therefore has to cope with being called while sampling already runs.
    EXPECT_EQ(sampler.starts, 3);
    test::spin(30ms);
    EXPECT_TRUE(items(*c).empty());
}

TEST_F(EventStreams, RevokingTellsAndClosesOnlyThatDevicesStreams)
{
    startOn(m_realClock);
    auto a1 = open(QStringLiteral("deck-a"));
    auto a2 = open(QStringLiteral("deck-a"));
    auto b = open(QStringLiteral("deck-b"));

    server->events().revoke(QStringLiteral("deck-a"));
    for (test::RawClient *client : {a1.get(), a2.get()}) {
        // Waiting for the close first means the items read next are final, so a size of one also
        // rules out later frames.
        ASSERT_TRUE(client->waitClosed());
        const auto got = items(*client);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].event, QStringLiteral("revoked"));
        EXPECT_EQ(got[0].data, QByteArray("{}"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 1; }));
    server->events().sendActions(5);
    // The first item to reach the other deck is this event, which shows that it got no revoked
    // frame.
    ASSERT_TRUE(test::waitUntil([&] { return items(*b).size() == 1; }));
    EXPECT_EQ(items(*b)[0].event, QStringLiteral("actions"));
    EXPECT_FALSE(b->isClosed());
}

TEST_F(EventStreams, NothingFollowsTheRevokedFrame)
{
    startOn(m_realClock);
    auto revoked = open(QStringLiteral("deck-a"));
    auto other = open(QStringLiteral("deck-b"));

    // Events broadcast before the revoked frame has left reach only the
    // devices that stay.
    server->events().revoke(QStringLiteral("deck-a"));
    server->events().sendActions(7);
    server->events().sendWidgets();
    ASSERT_TRUE(revoked->waitClosed());
    const auto got = items(*revoked);
    ASSERT_EQ(got.size(), 1u) << test::afterHead(revoked->received()).toStdString();
    EXPECT_EQ(got[0].event, QStringLiteral("revoked"));
    // Shows that both broadcasts really went out, so their absence on the revoked stream means
    // something.
    ASSERT_TRUE(test::waitUntil([&] { return items(*other).size() == 2; }));
    EXPECT_EQ(items(*other)[0].event, QStringLiteral("actions"));
    EXPECT_EQ(items(*other)[1].event, QStringLiteral("widgets"));
}

TEST_F(EventStreams, ARevokedStreamThatStopsReadingClosesInBoundedTime)
{
    FakeClock clock;
    Server::Options options;
    // 256 MiB, well above the 64 × 512 KiB = 32 MiB sent below, so the backlog rule can't be what
    // closes the stream.
    options.connectionLimits.maxStreamBacklog = 256ll << 20;
    startOn(clock, options);
    QTcpSocket stalled;
    // With a buffer of one byte Qt stops taking data from the kernel, whose own buffers then fill
    // up. The open() helper can't be used here, as it waits to read the head.
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, server->status().port);
    ASSERT_TRUE(test::waitUntil([&] { return stalled.state() == QAbstractSocket::ConnectedState; }));
    stalled.write("GET /events/deck-stalled HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 1; }));

    // Far more than the kernel holds for a reader that takes nothing, less
    // than the backlog that counts as falling behind.
    const Json chunk {{"text", std::string(512 * 1024, 'x')}};
    for (int i = 0; i < 64; ++i)
        server->events().sendFeed(chunk);
    test::spin(50ms);
    ASSERT_EQ(server->events().streamCount(), 1);
    server->events().revoke(QStringLiteral("deck-stalled"));
    test::spin(50ms);
    EXPECT_EQ(server->events().streamCount(), 1) << "the frame cannot have left yet";
    // The linger time runs on the injected clock, so the close is tested without waiting for it in
    // real time.
    clock.advance(options.connectionLimits.lingerTime);
    EXPECT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 0; }));
}

TEST_F(EventStreams, AReplacedTokensStreamsCloseWithoutRevoked)
{
    startOn(m_realClock);
    auto old = open(QStringLiteral("deck-a"));
    auto other = open(QStringLiteral("deck-b"));
    server->events().closeStreams(QStringLiteral("deck-a"));
    ASSERT_TRUE(old->waitClosed());
    EXPECT_TRUE(items(*old).empty());
    // The raw body is checked too, since an incomplete frame might not show up as an item.
    EXPECT_EQ(test::afterHead(old->received()), QByteArray());
    EXPECT_FALSE(other->isClosed());
    EXPECT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 1; }));
}

TEST_F(EventStreams, AReaderThatFallsBehindIsClosedAndOthersGoOn)
{
    Server::Options options;
    options.connectionLimits.maxStreamBacklog = 1 << 20;
    startOn(m_realClock, options);
    auto reader = open(QStringLiteral("deck-reader"));

    // A deck that stops reading: Qt takes one byte, the kernel buffers fill.
    QTcpSocket stalled;
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, server->status().port);
    ASSERT_TRUE(test::waitUntil([&] { return stalled.state() == QAbstractSocket::ConnectedState; }));
    stalled.write("GET /events/deck-stalled HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return server->events().streamCount() == 2; }));

    const Json chunk {{"text", std::string(32 * 1024, 'x')}};
    qint64 sent = 0;
    // 64 MiB, or 2048 chunks of 32 KiB, ends the loop if the stream never closes.
    const qint64 ceiling = 64ll << 20;
    while (server->events().streamCount() == 2 && sent < ceiling) {
        server->events().sendFeed(chunk);
        sent += 32 * 1024;
        // Gives the healthy reader time to drain its stream between chunks, so that only the
        // stalled one builds up a backlog.
        test::spin(2ms);
    }
    EXPECT_EQ(server->events().streamCount(), 1) << "after " << sent << " bytes";
    EXPECT_LT(sent, ceiling);
    EXPECT_FALSE(reader->isClosed());
    // Once it reads again it finds the end of the stream.
    stalled.setReadBufferSize(0);
    QObject::connect(&stalled, &QTcpSocket::readyRead, [&] { stalled.readAll(); });
    stalled.readAll();
    EXPECT_TRUE(test::waitUntil([&] { return stalled.state() == QAbstractSocket::UnconnectedState; }, 10s));
}

TEST_F(EventStreams, LeaveRoomForRequestsAndADeviceKeepsOnlyItsNewest)
{
    startOn(m_realClock);
    const EventHub::Limits limits = server->events().limits();
    // The gap between the two limits is what keeps connections free for ordinary requests.
    ASSERT_LT(limits.maxStreams, server->options().maxConnections);
    const quint16 port = server->status().port;

    // 70 decks from 20 addresses each open as many streams as they may:
    // more than the connection cap in all.
    const int devices = 70;
    std::vector<std::unique_ptr<test::RawClient>> clients;
    int refused = 0;
    for (int d = 0; d < devices; ++d) {
        for (int k = 0; k < limits.maxStreamsPerDevice; ++k) {
            const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + clients.size() % 20));
            auto client = std::make_unique<test::RawClient>(port, QHostAddress::LocalHost, from);
            client->send(QStringLiteral("GET /events/deck-%1 HTTP/1.1\r\n\r\n").arg(d).toUtf8());
            ASSERT_TRUE(client->waitFor("\r\n\r\n") || client->isClosed()) << "stream " << clients.size();
            if (client->received().startsWith("HTTP/1.1 503 ")) {
                EXPECT_TRUE(client->waitClosed());
                EXPECT_NE(client->received().indexOf("\"code\":\"unavailable\""), -1);
                ++refused;
            }
            // Refused clients are kept as well, so the first maxStreamsPerDevice entries are
            // deck-0's streams in the order they opened.
            clients.push_back(std::move(client));
        }
    }
    EXPECT_EQ(server->events().streamCount(), limits.maxStreams);
    // Every attempt is either open or refused, so the refusals are the attempts less the full hub.
    EXPECT_EQ(refused, devices * limits.maxStreamsPerDevice - limits.maxStreams);

    // Short requests still get their answer, from anywhere.
    for (const char *from : {"127.0.0.1", "127.0.0.2"}) {
        test::RawClient info(port, QHostAddress::LocalHost, QHostAddress(QString::fromLatin1(from)));
        info.send("GET /api/v1/info HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(info.waitClosed()) << from;
        EXPECT_EQ(info.received(), test::echoResponse("GET", "/api/v1/info", QString::fromLatin1(from), 0).serialized());
    }

    // A deck at its own bound opens one more: its oldest stream closes, the
    // others stay, and it takes no room from other decks.
    auto fifth = std::make_unique<test::RawClient>(port);
    fifth->send("GET /events/deck-0 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(fifth->waitFor("\r\n\r\n"));
    // The hub is full, yet this is a 200 and not a 503, because the deck's own oldest stream makes
    // way.
    EXPECT_TRUE(fifth->received().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(clients.front()->waitClosed());
    for (int k = 1; k < limits.maxStreamsPerDevice; ++k)
        EXPECT_FALSE(clients.at(k)->isClosed()) << k;
    EXPECT_FALSE(fifth->isClosed());
    EXPECT_EQ(server->events().streamCount(QStringLiteral("deck-0")), limits.maxStreamsPerDevice);
    EXPECT_EQ(server->events().streamCount(), limits.maxStreams);
}

struct FrameCase {
    const char *name;
    QString event;
    Json payload;
    QByteArray expected;
};

// Tests the encoder alone, without a server. Whole byte strings are compared, which also fixes the
// key order, the escaped slash, and a line break in text written as backslash and n.
TEST(EventFrame, IsEventLineDataLineAndBlankLine)
{
    const FrameCase cases[] = {
        {"empty", "widgets", Json::object(), "event: widgets\ndata: {}\n\n"},
        {"ordered", "state", Json {{"id", "a/b"}, {"active", false}},
         "event: state\ndata: {\"id\":\"a\\/b\",\"active\":false}\n\n"},
        {"lineBreakInText", "feed", Json {{"t", "one\ntwo"}}, "event: feed\ndata: {\"t\":\"one\\ntwo\"}\n\n"},
    };
    for (const FrameCase &c : cases)
        EXPECT_EQ(EventHub::frame(c.event, c.payload), c.expected) << c.name;
    EXPECT_EQ(EventHub::keepAliveFrame, QByteArray(": ping\n\n"));
    // Six characters for the comment and two line breaks; no terminating zero is counted.
    EXPECT_EQ(EventHub::keepAliveFrame.size(), 8);
}

} // namespace
} // namespace brimtile
