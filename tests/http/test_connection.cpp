// Connections against a real listener on loopback: raw hostile input, slow
// senders, early refusals, asynchronous answers and curl as a client.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "netsupport.h"
#include "base/clock.h"
#include "base/resources.h"
#include "base/translations.h"
#include "platform/fake/fakeclock.h"
#include "http/server.h"
#include "support/testsupport.h"

using namespace std::chrono_literals;

namespace brimtile {
namespace {

// N counts the terminating NUL, which N - 1 drops, while a NUL inside the text stays. The
// nulInRequestLine case needs that: a conversion from a plain char pointer would stop after "GET
// /a".
template <std::size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, static_cast<qsizetype>(N - 1));
}

// Port 0 has the system choose a free port, so runs side by side do not collide and tests ask
// status().port for the result. The request timeout counts on whichever clock startServer is
// given.
Server::Options loopbackOptions(std::chrono::milliseconds requestTimeout)
{
    Server::Options options;
    options.firstPort = 0;
    options.lastPort = 0;
    options.connectionLimits.requestTimeout = requestTimeout;
    options.connectionLimits.lingerTime = 1500ms;
    return options;
}

// A responder that keeps each request's reply in pending, to answer later.
Server::Responder holdReply(HTTPConnection::Reply &pending)
{
    // Holds pending by reference, so a test declares it before the server. A further request would
    // overwrite a reply not yet used.
    return [&pending](const HTTPRequest &, const QHostAddress &, HTTPConnection::Reply reply) {
        pending = std::move(reply);
    };
}

// The clock is taken by reference and has to outlive the server. The responder goes in before
// start(), so the first connection already finds it. The server is returned even when it does not
// come up within the wait, so a caller that depends on it checks isRunning().
std::unique_ptr<Server> startServer(Server::Options options, Clock &clock, Server::Responder responder)
{
    auto server = std::make_unique<Server>(std::move(options), clock, nullptr);
    server->setResponder(std::move(responder));
    server->start();
    test::waitUntil([&] { return server->status().isRunning(); });
    return server;
}

// The Portuguese text is what a connection sends while no translator is installed; FramingAnswers
// covers the English one. Since the expected bytes come from HTTPResponse itself, the cases check
// which answer is chosen, not how it is laid out.
QByteArray badRequest()
{
    return HTTPResponse::error(QStringLiteral("bad_request"), QStringLiteral("Requisição inválida."), 400).serialized();
}

QByteArray tooLarge()
{
    return HTTPResponse::error(QStringLiteral("too_large"), QStringLiteral("Requisição grande demais."), 413)
        .serialized();
}

// ---------------------------------------------------------------------------
// Raw requests and the exact answer each gets.

enum class Answer { None, BadRequest, TooLarge, Echo };

struct RawCase {
    const char *name;
    std::vector<QByteArray> pieces;
    // Waited before each piece except the first, so it has no effect on a case with a single
    // piece.
    std::chrono::milliseconds gap;
    bool halfClose;
    Answer answer;
    // For Echo: what the responder must have been handed.
    QString method;
    QString path;
    qsizetype bodyBytes;
};

// GoogleTest picks this overload up by argument lookup, so a failing case shows its name instead
// of a dump of its bytes.
void PrintTo(const RawCase &c, std::ostream *os)
{
    *os << c.name;
}

// Real time, since RawRequests runs on the system clock: short enough to wait out, yet well above
// the 2 * 120 ms that slowButInTime spends between its pieces. slowSenderTooLate waits 900 ms and
// so misses it by 300 ms.
constexpr auto requestTimeout = 600ms;

std::vector<RawCase> rawCases()
{
    // 16 bytes of request line, 10 of header name and 16400 of filler make 16426 bytes without a
    // blank line, so the refusal has to come while the head is still unfinished.
    const QByteArray longHeader = "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(16400, 'a');
    // The body is really sent, not just announced, so the client is still pushing 300 KiB when the
    // refusal is due and must receive it all the same.
    const QByteArray bigBody = "POST /feed HTTP/1.1\r\nContent-Length: 307200\r\n\r\n" + QByteArray(307200, 'x');
    // Answer::None stands for a close without a single byte. It is expected where no complete
    // request came into being, whether time ran out or the peer ended its side first; malformed or
    // oversized input gets a proper error instead. Echo cases also pin what is handed over
    // unchanged, such as the lower-case "get".
    return {
        {"plainGet", {raw("GET / HTTP/1.1\r\nHost: mac.local:7272\r\n\r\n")}, 0ms, false, Answer::Echo, "GET", "/", 0},
        {"postWithBody", {raw("POST /api/v1/feed HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello")}, 0ms, false,
         Answer::Echo, "POST", "/api/v1/feed", 5},
        {"bodyInPieces", {raw("PUT /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345"), raw("67890")}, 80ms, false,
         Answer::Echo, "PUT", "/x", 10},
        {"pipelinedSecondRequestIgnored", {raw("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n")}, 0ms, false,
         Answer::Echo, "GET", "/a", 0},
        {"bytesAfterBodyIgnored", {raw("POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nokEXTRA")}, 0ms, false,
         Answer::Echo, "POST", "/a", 2},
        {"lowerCaseMethodHttp10", {raw("get /x HTTP/1.0\r\n\r\n")}, 0ms, false, Answer::Echo, "get", "/x", 0},
        {"slowButInTime", {raw("GE"), raw("T /slow HTTP/1.1\r\n"), raw("\r\n")}, 120ms, false, Answer::Echo, "GET",
         "/slow", 0},
        {"wrongVersion", {raw("GET / HTTP/2\r\n\r\n")}, 0ms, false, Answer::BadRequest, {}, {}, 0},
        {"twoPieceRequestLine", {raw("GET /\r\n\r\n")}, 0ms, false, Answer::BadRequest, {}, {}, 0},
        {"headerWithoutColon", {raw("GET / HTTP/1.1\r\nBroken header\r\n\r\n")}, 0ms, false, Answer::BadRequest, {},
         {}, 0},
        {"negativeLength", {raw("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n")}, 0ms, false, Answer::BadRequest,
         {}, {}, 0},
        {"lettersAsLength", {raw("POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n")}, 0ms, false, Answer::BadRequest,
         {}, {}, 0},
        {"asteriskTarget", {raw("OPTIONS * HTTP/1.1\r\n\r\n")}, 0ms, false, Answer::BadRequest, {}, {}, 0},
        {"invalidUtf8Header", {raw("GET / HTTP/1.1\r\nX-Name: \xff\xfe\r\n\r\n")}, 0ms, false, Answer::BadRequest,
         {}, {}, 0},
        {"percentEncodedNulInPath", {raw("GET /index.html%00.png HTTP/1.1\r\n\r\n")}, 0ms, false,
         Answer::BadRequest, {}, {}, 0},
        {"nulInRequestLine", {raw("GET /a\0b HTTP/1.1\r\n\r\n")}, 0ms, false, Answer::BadRequest, {}, {}, 0},
        {"noBlankLineTooLong", {longHeader}, 0ms, false, Answer::TooLarge, {}, {}, 0},
        {"announcedBodyTooLarge", {bigBody}, 0ms, false, Answer::TooLarge, {}, {}, 0},
        {"silentClient", {}, 0ms, false, Answer::None, {}, {}, 0},
        {"slowSenderTooLate", {raw("GET / HTTP/1.1\r\n"), raw("\r\n")}, requestTimeout + 300ms, false, Answer::None,
         {}, {}, 0},
        {"tlsHelloNeverCompletes", {raw("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03")}, 0ms, false, Answer::None,
         {}, {}, 0},
        {"peerEndsBeforeRequest", {raw("GET / HTTP/1.1\r\nHost: x\r\n")}, 0ms, true, Answer::None, {}, {}, 0},
        {"peerEndsMidBody", {raw("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc")}, 0ms, true, Answer::None, {},
         {}, 0},
    };
}

class RawRequests : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawRequests, GetTheirExactAnswer)
{
    // Declared before the server, which refers to it until its own destruction.
    SystemClock realClock;
    const RawCase &c = GetParam();
    auto server = startServer(loopbackOptions(requestTimeout), realClock, test::echoResponder());
    ASSERT_TRUE(server->status().isRunning());

    test::RawClient client(server->status().port);
    ASSERT_TRUE(client.connected());
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        if (i > 0)
            test::spin(c.gap);
        // In slowSenderTooLate the second piece meets a connection the server has already closed;
        // send() gives up there instead of waiting.
        client.send(c.pieces[i]);
    }
    if (c.halfClose)
        client.finishSending();
    // A silent client is closed only when the request timeout ends, so the wait has to be longer
    // than that; the 3 s on top are slack for a slow machine.
    ASSERT_TRUE(client.waitClosed(requestTimeout + 3s)) << "the server must close the connection";

    // Stays empty for Answer::None, which makes the comparison below fail on any stray byte.
    QByteArray expected;
    switch (c.answer) {
    case Answer::None:
        break;
    case Answer::BadRequest:
        expected = badRequest();
        break;
    case Answer::TooLarge:
        expected = tooLarge();
        break;
    case Answer::Echo:
        expected = test::echoResponse(c.method, c.path, QStringLiteral("127.0.0.1"), c.bodyBytes).serialized();
        break;
    }
    // Comparing everything received also catches a second answer, as a served GET /b in
    // pipelinedSecondRequestIgnored would produce.
    EXPECT_EQ(client.received(), expected);
    // The client can see the close before the server has let go of the connection, hence a wait
    // and not a plain comparison.
    EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
}

// The case name becomes the end of the test name, as in
// Table/RawRequests.GetTheirExactAnswer/plainGet, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, RawRequests, ::testing::ValuesIn(rawCases()),
                         [](const ::testing::TestParamInfo<RawCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The peer's address as the responder sees it.

struct PeerCase {
    const char *name;
    QHostAddress connectTo;
    QString expectedPeer;
};

class PeerAddress : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerAddress, IsHandedOverInItsPlainForm)
{
    SystemClock realClock;
    const PeerCase &c = GetParam();
    auto server = startServer(loopbackOptions(5s), realClock, test::echoResponder());
    test::RawClient client(server->status().port, c.connectTo);
    // A machine without IPv6 loopback cannot run that case, which is no failure of the server.
    if (!client.connected())
        BRIMTILE_SKIP() << "no " << c.name << " loopback address here";
    client.send("GET /who HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(), test::echoResponse("GET", "/who", c.expectedPeer, 0).serialized());
}

INSTANTIATE_TEST_SUITE_P(Loopback, PeerAddress,
                         ::testing::Values(PeerCase {"ipv4", QHostAddress(QStringLiteral("127.0.0.1")), "127.0.0.1"},
                                           PeerCase {"ipv6", QHostAddress(QStringLiteral("::1")), "::1"}),
                         [](const ::testing::TestParamInfo<PeerCase> &info) { return std::string(info.param.name); });

struct MappedCase {
    const char *address;
    const char *expected;
};

TEST(PeerAddress, MappedAddressesBecomeIPv4)
{
    // Just the ::ffff: forms change. A real IPv6 address stays as it is, a link-local one keeps
    // its scope, and both unspecified addresses come out with an empty text, as a null
    // QHostAddress does.
    const MappedCase cases[] = {
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"2001:db8::7", "2001:db8::7"},
        {"fe80::1%lo", "fe80::1%lo"},
        {"192.168.1.20", "192.168.1.20"},
        {"0.0.0.0", ""},
        {"::", ""},
    };
    for (const MappedCase &c : cases) {
        const QHostAddress plain = HTTPConnection::normalizedPeer(QHostAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(plain.toString(), QString::fromLatin1(c.expected)) << c.address;
    }
}

TEST(PeerAddress, AConnectionWhosePeerCannotBeNamedIsRefusedAsNonLocal)
{
    // A local socket has no network address: the connection must not take it
    // for a local peer.
    int fds[2];
    // fds[0] goes to the connection; fds[1] is the test's end, used with plain read and write.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto *socket = new QTcpSocket;
    // While Qt has not accepted the descriptor nobody else owns the socket or the pair, so this
    // branch frees all three before it skips.
    if (!socket->setSocketDescriptor(fds[0])) {
        delete socket;
        ::close(fds[0]);
        ::close(fds[1]);
        BRIMTILE_SKIP() << "Qt does not take a local socket here";
    }
    FakeClock clock;
    bool asked = false;
    bool closed = false;
    // Declared after clock, asked and closed, so it is destroyed first and its callbacks do not
    // outlive what they refer to.
    HTTPConnection connection(socket, clock, HTTPConnection::Limits {});
    connection.setResponder([&](const HTTPRequest &, const QHostAddress &, HTTPConnection::Reply reply) {
        asked = true;
        reply(HTTPResponse::noContent());
    });
    connection.setOnClose([&](HTTPConnection *) { closed = true; });
    connection.start();
    EXPECT_TRUE(connection.peerAddress().isNull());

    const QByteArray request = "GET /api/v1/info HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::write(fds[1], request.constData(), request.size()), request.size());
    // The wait comes before the read because that read blocks: the connection shares this thread
    // and could not answer meanwhile. Once it has closed, the answer is already in the socket's
    // buffer.
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    QByteArray received(4096, '\0');
    const auto n = ::read(fds[1], received.data(), received.size());
    ::close(fds[1]);
    // A failed read returns -1, which becomes an empty array here and shows up as a mismatch.
    received.resize(std::max<qsizetype>(n, 0));
    // The refusal has to come from the connection itself, before the request reaches a responder
    // that might trust the peer.
    EXPECT_FALSE(asked);
    EXPECT_EQ(received, HTTPResponse::error(QStringLiteral("forbidden_network"),
                                            QStringLiteral("O Brimtile só atende aparelhos da rede local."), 403)
                            .serialized());
}

// ---------------------------------------------------------------------------
// The connection's own answers in the user's language, as the router's are.

struct FramingCase {
    const char *name;
    QByteArray request;
    bool namedPeer; // a loopback peer; otherwise one the socket cannot name
    int status;
    const char *code;
    const char *english;
};

void PrintTo(const FramingCase &c, std::ostream *os)
{
    *os << c.name;
}

class FramingAnswers : public ::testing::TestWithParam<FramingCase> {};

// What a connection over a socket of the given kind answers to request; the
// responder, when asked, answers with an event stream that is not admitted.
QByteArray framingAnswer(const FramingCase &c)
{
    // An empty result means that the setup failed or that nothing was answered; the caller tells
    // the two apart by namedPeer.
    FakeClock clock;
    QTcpServer listener;
    QTcpSocket client;
    int fds[2] = {-1, -1};
    QTcpSocket *socket = nullptr;
    if (c.namedPeer) {
        if (!listener.listen(QHostAddress::LocalHost))
            return {};
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        if (!test::waitUntil([&] { return listener.hasPendingConnections(); }))
            return {};
        socket = listener.nextPendingConnection();
        // QTcpServer makes itself the parent of the socket it returns. Without the parent the
        // listener will not delete a socket that has been handed to the connection.
        socket->setParent(nullptr);
    } else {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return {};
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(fds[0])) {
            delete socket;
            ::close(fds[0]);
            ::close(fds[1]);
            return {};
        }
    }
    bool closed = false;
    HTTPConnection connection(socket, clock, HTTPConnection::Limits {});
    connection.setResponder([](const HTTPRequest &, const QHostAddress &, HTTPConnection::Reply reply) {
        // The device ID turns the answer into a request for a stream, which the admission below
        // declines. That leads to the 503 of tooManyDecks; the other cases have to be refused
        // before this responder matters.
        HTTPResponse stream = HTTPResponse::noContent();
        stream.eventStreamDeviceID = QStringLiteral("phone-1");
        reply(stream);
    });
    connection.setStreamAdmission([](const QString &) { return false; });
    connection.setOnClose([&](HTTPConnection *) { closed = true; });
    connection.start();

    QByteArray received;
    if (c.namedPeer) {
        client.write(c.request);
        // Both ends have to finish: closed says the connection is done, the client's state says
        // its side has seen the end. Reading in every round collects the answer as it comes in.
        test::waitUntil([&] {
            received += client.readAll();
            return closed && client.state() != QAbstractSocket::ConnectedState;
        });
        received += client.readAll();
    } else {
        // A short or failed write leaves received empty. As above, the blocking read has to wait
        // until the connection has closed.
        if (::write(fds[1], c.request.constData(), size_t(c.request.size())) == c.request.size()) {
            test::waitUntil([&] { return closed; });
            QByteArray buffer(8192, '\0');
            const auto n = ::read(fds[1], buffer.data(), size_t(buffer.size()));
            received = buffer.left(std::max<qsizetype>(n, 0));
        }
        ::close(fds[1]);
    }
    return received;
}

TEST_P(FramingAnswers, FollowTheInstalledTranslator)
{
    const FramingCase &c = GetParam();
    // Declared before the translator that is built from it, and so destroyed after it.
    const TranslationTables tables(resourcesDir());
    Translator english(QStringLiteral("en"), tables);
    ASSERT_FALSE(english.isEmpty());
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    const QByteArray received = framingAnswer(c);
    // Taken out before anything below can skip or fail, as a translator left installed would turn
    // the Portuguese answers of other tests into English.
    QCoreApplication::removeTranslator(&english);
    // With a local socket, an empty answer is put down to the setup. Over loopback it goes on to
    // the comparison and fails there.
    if (received.isEmpty() && !c.namedPeer)
        BRIMTILE_SKIP() << "Qt does not take a local socket here";
    EXPECT_EQ(received, HTTPResponse::error(QString::fromLatin1(c.code), QString::fromUtf8(c.english), c.status).serialized());
}

// The cases lead to a refusal by different ways: an unsupported version, a head without end, a
// peer without an address and a stream that is not admitted.
INSTANTIATE_TEST_SUITE_P(
    English, FramingAnswers,
    ::testing::Values(
        FramingCase {"badRequest", "GET / HTTP/2\r\n\r\n", true, 400, "bad_request", "Invalid request."},
        FramingCase {"tooLarge", "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(16400, 'a'), true, 413, "too_large",
                     "Request too large."},
        FramingCase {"notLocal", "GET /api/v1/info HTTP/1.1\r\n\r\n", false, 403, "forbidden_network",
                     "Brimtile only answers devices on the local network."},
        FramingCase {"tooManyDecks", "GET /api/v1/events HTTP/1.1\r\n\r\n", true, 503, "unavailable",
                     "Brimtile is already serving too many decks. Try again in a moment."}),
    [](const ::testing::TestParamInfo<FramingCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Timing, on the injected clock.

TEST(RequestTimeout, ClosesASilentConnectionAtTenSeconds)
{
    // Time stands still until advance() is called, so the limit can be tested to the millisecond
    // without waiting for it.
    FakeClock clock;
    Server::Options options = loopbackOptions(10s);
    auto server = startServer(options, clock, test::echoResponder());
    test::RawClient client(server->status().port);
    // The kernel completes the handshake on its own, so a connected client does not prove that the
    // server has accepted. Advancing the clock before that would leave the connection with a later
    // deadline.
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 1; }));
    client.send("GET / HTTP/1.1\r\n");

    // One millisecond short of the limit. The spin afterwards gives a close that came too early
    // the chance to reach the client.
    clock.advance(9999ms);
    test::spin(50ms);
    EXPECT_FALSE(client.isClosed());
    clock.advance(1ms);
    ASSERT_TRUE(client.waitClosed());
    // Half a request earns no error answer, just the close.
    EXPECT_TRUE(client.received().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
}

TEST(RequestTimeout, DoesNotCutAnAnswerThatTakesLonger)
{
    FakeClock clock;
    // The responder writes into this variable, so it has to be there before the server and remain
    // after it.
    HTTPConnection::Reply pending;
    auto server = startServer(loopbackOptions(10s), clock, holdReply(pending));
    test::RawClient client(server->status().port);
    clock.advance(9s);
    client.send("POST /api/v1/actions/x/run HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return bool(pending); }));
    // Six times the request timeout. It limits how long a request may take to arrive; once the
    // responder holds the reply, it must not end the connection.
    clock.advance(60s);
    test::spin(50ms);
    ASSERT_FALSE(client.isClosed());

    const HTTPResponse answer = HTTPResponse::json(Json {{"ok", true}});
    pending(answer);
    pending(HTTPResponse::noContent()); // a second answer is ignored
    ASSERT_TRUE(client.waitClosed());
    // Exactly the first answer: the bytes of a 204 after it would show here.
    EXPECT_EQ(client.received(), answer.serialized());
}

TEST(AsyncAnswer, ReachesAClientThatShutDownItsSendingSide)
{
    SystemClock realClock;
    // A script sends its action run and shuts down its writing side, as
    // `printf ... | nc -N` does; the answer comes later and must still reach it.
    HTTPConnection::Reply pending;
    auto server = startServer(loopbackOptions(5s), realClock, holdReply(pending));
    test::RawClient client(server->status().port);
    client.send("POST /api/v1/actions/lamp/run HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    client.finishSending();
    ASSERT_TRUE(test::waitUntil([&] { return bool(pending); }));
    test::spin(200ms); // the end of input has long arrived
    // If the end of input were taken for a departure, the connection would be gone by now and the
    // answer below would have nowhere to go.
    ASSERT_EQ(server->connectionCount(), 1);

    const HTTPResponse answer = HTTPResponse::json(Json {{"ok", true}});
    pending(answer);
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(), answer.serialized());
    EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
}

TEST(AsyncAnswer, ToAClientThatLeftFirstEndsTheConnection)
{
    SystemClock realClock;
    HTTPConnection::Reply pending;
    auto server = startServer(loopbackOptions(5s), realClock, holdReply(pending));
    {
        test::RawClient client(server->status().port);
        client.send("GET / HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(test::waitUntil([&] { return bool(pending); }));
        // Aborting drops the connection at once instead of closing it in an orderly way, while the
        // server still owes an answer.
        client.socket().abort();
    }
    // Its leaving looks like a half close until the answer is written.
    pending(HTTPResponse::noContent());
    // With the peer gone the answer cannot be delivered, yet trying to write it has to free the
    // slot.
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
    EXPECT_FALSE(server->events().hasStreams());
}

// ---------------------------------------------------------------------------
// Answers too large for the peer's window.

// Answers "/big" with a body of the given size, everything else as the echo.
Server::Responder bigResponder(qsizetype size)
{
    // size is captured by value because the responder is called long after this function has
    // returned.
    return [size](const HTTPRequest &request, const QHostAddress &peer, HTTPConnection::Reply reply) {
        if (request.path != QLatin1String("/big")) {
            test::echoResponder()(request, peer, std::move(reply));
            return;
        }
        HTTPResponse response;
        response.status = 200;
        response.headers = {{QStringLiteral("Content-Type"), QStringLiteral("image/png")}};
        response.body = QByteArray(size, 'i');
        reply(response);
    };
}

TEST(FailedWrite, PeersThatResetMidAnswerGiveTheirSlotsBack)
{
    SystemClock realClock;
    // Each peer asks for a large file, sends more than the connection's read
    // buffer holds after its request, never reads, and resets while the
    // answer is still being written.
    Server::Options options = loopbackOptions(30s);
    // As many slots as there are peers in a round: if a single one stayed taken, the next round
    // could not reach the full count.
    options.maxConnections = 3;
    // 8 MiB against a receive buffer set to 4096 bytes, so that the answer cannot fit into the
    // kernel's buffers and stays unfinished.
    auto server = startServer(options, realClock, bigResponder(8 << 20));
    const quint16 port = server->status().port;
    // The 160 KiB after the blank line are not part of the request. They remain as unread input,
    // behind which the reset could go unnoticed.
    const QByteArray request = "GET /big HTTP/1.1\r\n\r\n" + QByteArray(160 * 1024, 'x');
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<test::PosixPeer>> peers;
        for (int i = 0; i < options.maxConnections; ++i) {
            peers.push_back(std::make_unique<test::PosixPeer>(port, 4096));
            ASSERT_TRUE(peers.back()->connected());
            // Makes sure that a good part of the surplus really left the peer; otherwise the read
            // buffer would not be under pressure.
            EXPECT_GT(peers.back()->sendWhatFits(request), 64 * 1024);
        }
        ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == options.maxConnections; }));
        test::spin(200ms); // every answer is stuck in the middle
        // Without this check a count of zero below would prove little, since the connections might
        // have ended before the reset.
        ASSERT_EQ(server->connectionCount(), options.maxConnections);
        for (auto &peer : peers)
            peer->reset();
        EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }))
            << "round " << round << ": " << server->connectionCount() << " slots still held";
    }
    // After three rounds of three resets, an ordinary request must still find a slot and get its
    // full answer.
    test::RawClient client(port);
    client.send("GET /after HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received(), test::echoResponse("GET", "/after", "127.0.0.1", 0).serialized());
}

TEST(WriteTimeout, AnAnswerWithoutProgressForThirtySecondsIsGivenUp)
{
    FakeClock clock;
    // The body has to exceed what the kernel buffers plus the 6 MiB read later, or the answer
    // would be finished before the timeout is tested.
    auto server = startServer(loopbackOptions(10s), clock, bigResponder(24 << 20));
    test::PosixPeer peer(server->status().port, 4096);
    ASSERT_TRUE(peer.connected());
    peer.sendWhatFits("GET /big HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 1; }));
    test::spin(200ms);

    // One second below the limit of 30 s, so a connection gone by now was given up too early.
    clock.advance(29s);
    test::spin(50ms);
    ASSERT_EQ(server->connectionCount(), 1);
    // Reading a part is progress: the bound counts from there.
    ASSERT_GE(peer.readAtLeast(6 << 20), 6 << 20);
    // Gives the server time to refill the space and note the progress while the clock still shows
    // 29 s. Moving on at once could leave the old starting point in force.
    test::spin(100ms);
    clock.advance(29s);
    test::spin(50ms);
    EXPECT_EQ(server->connectionCount(), 1) << "58 s after the answer began, 29 s after the last progress";
    // 59 s after the start, but 30 s after the progress at 29 s: that is the point where the
    // connection has to go.
    clock.advance(1s);
    EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
}

// ---------------------------------------------------------------------------
// Bounded resources.

TEST(ConnectionLimit, RefusesConnectionsBeyondTheLimitByClosing)
{
    SystemClock realClock;
    Server::Options options = loopbackOptions(30s);
    options.maxConnections = 3;
    auto server = startServer(options, realClock, test::echoResponder());
    std::vector<std::unique_ptr<test::RawClient>> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(std::make_unique<test::RawClient>(server->status().port));
    // All three have to be accepted before the fourth knocks, or the order in which the server
    // sees them would be left to chance.
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 3; }));

    // The handshake still succeeds, as the kernel does it before the server can decide. The
    // refusal therefore shows as a close without an answer, not as a failed connect.
    test::RawClient refused(server->status().port);
    refused.send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(refused.waitClosed());
    EXPECT_TRUE(refused.received().isEmpty());
    // Turning one away must neither take a slot nor cost one of the three their connection.
    EXPECT_EQ(server->connectionCount(), 3);

    // A slot given back has to be usable again, which the request to /again proves.
    idle.front()->socket().abort();
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 2; }));
    test::RawClient served(server->status().port);
    served.send("GET /again HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(served.waitClosed());
    EXPECT_EQ(served.received(), test::echoResponse("GET", "/again", "127.0.0.1", 0).serialized());
}

TEST(ConnectionLimit, OneAddressTakesAtMostThirtyTwoAndOthersAreStillServed)
{
    SystemClock realClock;
    auto server = startServer(loopbackOptions(30s), realClock, test::echoResponder());
    const quint16 port = server->status().port;
    std::vector<std::unique_ptr<test::RawClient>> idle;
    for (int i = 0; i < 32; ++i)
        idle.push_back(std::make_unique<test::RawClient>(port));
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 32; }));

    test::RawClient refused(port);
    refused.send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(refused.waitClosed());
    EXPECT_TRUE(refused.received().isEmpty());

    const QHostAddress other(QStringLiteral("127.0.0.2"));
    test::RawClient served(port, QHostAddress::LocalHost, other);
    ASSERT_TRUE(served.connected());
    served.send("GET /other HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(served.waitClosed());
    EXPECT_EQ(served.received(), test::echoResponse("GET", "/other", "127.0.0.2", 0).serialized());
}

TEST(ConnectionLimit, RefusalsAreLoggedOnceThenCountedOnceAMinute)
{
    FakeClock clock;
    // What the server logs about refused connections meanwhile.
    const test::CategoryLog log("marlo.brimtile.server");
    // The test advances the clock by three minutes altogether. With a shorter request timeout the
    // silent holder would be closed and its slot freed, and later clients would be served instead
    // of refused.
    Server::Options options = loopbackOptions(std::chrono::hours(1)); // the holder stays
    options.maxConnections = 1;
    auto server = startServer(options, clock, test::echoResponder());
    test::RawClient holder(server->status().port);
    ASSERT_TRUE(test::waitUntil([&] { return server->connectionCount() == 1; }));

    // Refuses one client after another and waits for each close, so the number of refusals is
    // exact when the log is checked.
    const auto refuse = [&](int count) {
        for (int i = 0; i < count; ++i) {
            test::RawClient refused(server->status().port);
            ASSERT_TRUE(refused.waitClosed());
        }
    };
    refuse(40);
    // The first of the 40 refusals is logged at once; the other 39 are just counted until the
    // minute is over.
    EXPECT_EQ(log.count(QStringLiteral("refusing")), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.count(QStringLiteral("refused")), 0);
    clock.advance(59s);
    EXPECT_EQ(log.count(QStringLiteral("refused")), 0);
    clock.advance(1s);
    // 59 s + 1 s complete the minute, and 40 - 1 = 39 remain for the summary.
    EXPECT_EQ(log.count(QStringLiteral("39 more connections or streams refused in the last minute")), 1)
        << log.lines().join(QLatin1Char('\n')).toStdString();

    // The summaries are still running, so all five are counted and none gets an immediate line of
    // its own.
    refuse(5);
    clock.advance(60s);
    EXPECT_EQ(log.count(QStringLiteral("5 more connections or streams refused in the last minute")), 1);
    clock.advance(60s); // a quiet minute ends the summaries
    // Still the two summaries of 39 and 5: a minute without refusals adds no line saying zero.
    EXPECT_EQ(log.count(QStringLiteral("refused")), 2);
    // After the quiet minute the cycle starts anew, so this single refusal is logged immediately
    // again.
    refuse(1);
    EXPECT_EQ(log.count(QStringLiteral("refusing")), 2);
    // "refus" matches both wordings: two immediate lines and two summaries make four. A line about
    // refusals worded differently would raise the total.
    EXPECT_EQ(log.count(QStringLiteral("refus")), 4) << log.lines().join(QLatin1Char('\n')).toStdString();
}

// ---------------------------------------------------------------------------
// curl as the client.

class CurlClient : public ::testing::Test {
protected:
    // The version call merely finds out whether curl can be started. Skipping here keeps the test
    // body from running, so it can rely on server being set.
    void SetUp() override
    {
        if (!test::runProcess(QStringLiteral("curl"), {QStringLiteral("--version")}).started)
            BRIMTILE_SKIP() << "curl is not installed (Debian package curl)";
        server = startServer(loopbackOptions(5s), m_realClock, test::echoResponder());
        ASSERT_TRUE(server->status().isRunning());
    }
    QString url(const QString &path) const
    {
        // The path is filled in last, so a percent sign in it is not taken for a placeholder. It
        // has to begin with a slash, as nothing separates it from the port.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server->status().port).arg(path);
    }
    SystemClock m_realClock; // declared before the server, so it outlives it
    std::unique_ptr<Server> server;
};

TEST_F(CurlClient, GetsTheAnswerWithItsLengthAndClose)
{
    // "-D -" prints the response head to standard output ahead of the body, so out holds the
    // complete answer.
    const auto result = test::runProcess(QStringLiteral("curl"),
                                         {QStringLiteral("-sS"), QStringLiteral("-D"), QStringLiteral("-"),
                                          QStringLiteral("-X"), QStringLiteral("DELETE"), url("/api/v1/pair")});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    QByteArray out = result.out;
    // Both sides get the same replacement, which leaves the form of the line ends out of the
    // comparison.
    EXPECT_EQ(out.replace("\r\n", "\n"),
              test::echoResponse("DELETE", "/api/v1/pair", "127.0.0.1", 0).serialized().replace("\r\n", "\n"));
}

TEST_F(CurlClient, ReceivesAnEarlyRefusalOfAnOversizedBody)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The answer goes out after the headers; the client is still sending and
    // must still read it.
    for (const qsizetype size : {qsizetype(300 * 1024), qsizetype(2 * 1024 * 1024), qsizetype(6 * 1024 * 1024)}) {
        const QString file = dir.filePath(QStringLiteral("body-%1").arg(size));
        test::writeFile(file, QByteArray(size, 'z'));
        // Whether curl is still writing when the refusal arrives depends on timing, so each size
        // gets several chances to go wrong.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The empty "Expect:" keeps curl from asking for a 100 Continue and holding the body
            // back, so the upload really runs into the refusal. With the body discarded, standard
            // output is just the status code.
            const auto result = test::runProcess(
                QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                 QStringLiteral("%{http_code}"), QStringLiteral("-H"), QStringLiteral("Expect:"),
                 QStringLiteral("--data-binary"), QLatin1Char('@') + file, url("/api/v1/feed")});
            // What counts is that curl read the status. Its exit code appears in the message
            // alone, since an upload cut short may make curl report an error even then.
            EXPECT_EQ(result.out, "413") << "body of " << size << " bytes, attempt " << attempt << ", curl exit "
                                         << result.exitCode;
        }
    }
    EXPECT_TRUE(test::waitUntil([&] { return server->connectionCount() == 0; }));
}

} // namespace
} // namespace brimtile
