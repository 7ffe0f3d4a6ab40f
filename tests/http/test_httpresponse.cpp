/*
 * Checks the exact bytes an HTTPResponse is written as, and then that a real client can read them.
 * WriteTable compares serialized() with hand-written text, so header order, spacing and JSON
 * escaping are all fixed by it. Two smaller tests cover the reason phrases and the shape of an
 * error body. The final one joins both halves: curl sends a request to a local QTcpServer,
 * HTTPRequest::parse reads it, and the serialized answer goes back to curl.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "http/httprequest.h"
#include "http/httpresponse.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// The same three lines are expected last in the head of each table row, after the Connection
// header.
const QByteArray kCors = "Access-Control-Allow-Origin: *\r\n"
                         "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
                         "Access-Control-Allow-Headers: Authorization, Content-Type\r\n";
const QByteArray kJsonHeaders = "Content-Type: application/json; charset=utf-8\r\n"
                                "Cache-Control: no-store\r\n";

// The bytes of a JSON answer with the given status line and body.
QByteArray jsonAnswer(const QByteArray &statusLine, const QByteArray &body)
{
    // The length counts bytes, not characters, so each accented letter in the UTF-8 bodies below
    // counts twice.
    return statusLine + "\r\n" + kJsonHeaders + "Content-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n" + kCors + "\r\n" + body;
}

// The status is left at its default, which the table expects to be written as 200 OK.
HTTPResponse eventStream()
{
    HTTPResponse r;
    r.headers = {{QStringLiteral("Content-Type"), QStringLiteral("text/event-stream")},
                 {QStringLiteral("Cache-Control"), QStringLiteral("no-cache")}};
    r.eventStreamDeviceID = QStringLiteral("device-1");
    return r;
}

HTTPResponse withHeaders(int status, QList<HTTPResponse::Header> headers, QByteArray body)
{
    HTTPResponse r;
    r.status = status;
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

// A response beside the full text it must serialise to, head and body together.
struct WriteCase {
    std::string name;
    HTTPResponse response;
    QByteArray expected;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<WriteCase> writeCases()
{
    Json withSlashes = Json::object();
    // "url" is set before "n" and expected in that order in the output; sorted keys would put "n"
    // first.
    withSlashes["url"] = "http://mac.local:7272/";
    withSlashes["n"] = 2;
    Json notFinite = Json::object();
    // JSON has no spelling for NaN. The expected body is the empty object "{}", not an object with
    // "cpu" left out or set to null by name.
    notFinite["cpu"] = std::numeric_limits<double>::quiet_NaN();
    Json ok = Json::object();
    ok["ok"] = true;

    // An event stream has no fixed end, so its head carries no Content-Length and says keep-alive,
    // whereas the other rows say close. Slashes in JSON strings come out as \/. A response's own
    // headers go first and are not merged with the standard ones, hence two Connection lines in
    // one row. A CR or LF in a header value becomes one space each, so "a\r\nSet-Cookie: x" turns
    // into "a  Set-Cookie: x" with two spaces and can't start a header of its own.
    return {
        {"NoContent", HTTPResponse::noContent(),
         "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n" + kCors + "\r\n"},
        {"EventStreamKeepsConnection", eventStream(),
         "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n"
             + kCors + "\r\n"},
        {"JsonOk", HTTPResponse::json(ok),
         jsonAnswer("HTTP/1.1 200 OK", "{\"ok\":true}")},
        {"JsonSlashesEscaped", HTTPResponse::json(withSlashes, 202),
         jsonAnswer("HTTP/1.1 202 Accepted", "{\"url\":\"http:\\/\\/mac.local:7272\\/\",\"n\":2}")},
        {"JsonNotFiniteGivesEmptyObject", HTTPResponse::json(notFinite),
         jsonAnswer("HTTP/1.1 200 OK", "{}")},
        {"ErrorBody",
         HTTPResponse::error(QStringLiteral("bad_request"), QString::fromUtf8("Requisi\xC3\xA7\xC3\xA3o inv\xC3\xA1lida."), 400),
         jsonAnswer("HTTP/1.1 400 Bad Request", "{\"error\":{\"code\":\"bad_request\",\"message\":\"Requisi\xC3\xA7\xC3\xA3o inv\xC3\xA1lida.\"}}")},
        {"ErrorWithUnknownStatus", HTTPResponse::error(QStringLiteral("rate_limited"), QStringLiteral("a/b \"c\""), 418),
         jsonAnswer("HTTP/1.1 418 Error", "{\"error\":{\"code\":\"rate_limited\",\"message\":\"a\\/b \\\"c\\\"\"}}")},
        {"OwnHeadersNotDeduplicated",
         withHeaders(200, {{QStringLiteral("Connection"), QStringLiteral("upgrade")}, {QStringLiteral("X-A"), QStringLiteral("1")}},
                     "hi"),
         "HTTP/1.1 200 OK\r\nConnection: upgrade\r\nX-A: 1\r\nContent-Length: 2\r\nConnection: close\r\n" + kCors + "\r\nhi"},
        {"LineBreaksNeverReachHeaders",
         withHeaders(404, {{QStringLiteral("X-File"), QStringLiteral("a\r\nSet-Cookie: x")}}, {}),
         "HTTP/1.1 404 Not Found\r\nX-File: a  Set-Cookie: x\r\nContent-Length: 0\r\nConnection: close\r\n" + kCors + "\r\n"},
    };
}

class WriteTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTable, SerialisesByteForByte)
{
    // Compared as std::string so that gtest prints readable text on a mismatch.
    EXPECT_EQ(GetParam().response.serialized().toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Http, WriteTable, ::testing::ValuesIn(writeCases()),
                         [](const ::testing::TestParamInfo<WriteCase> &info) { return info.param.name; });

} // namespace

TEST(HttpResponse, ReasonPhrases)
{
    // Statuses without a phrase of their own fall into two groups here: 599 shares the text of
    // 500, while 201, 302 and 418 get the bare "Error".
    const std::vector<std::pair<int, const char *>> table = {
        {200, "OK"},          {202, "Accepted"},           {204, "No Content"},
        {400, "Bad Request"}, {401, "Unauthorized"},       {403, "Forbidden"},
        {404, "Not Found"},   {413, "Content Too Large"},  {429, "Too Many Requests"},
        {503, "Service Unavailable"}, {500, "Internal Server Error"}, {599, "Internal Server Error"},
        {201, "Error"},       {302, "Error"},              {418, "Error"},
    };
    for (const auto &[status, phrase] : table)
        EXPECT_EQ(HTTPResponse::reason(status), QLatin1String(phrase)) << status;
}

TEST(HttpResponse, ErrorBodyHasCodeThenMessage)
{
    const HTTPResponse r = HTTPResponse::error(QStringLiteral("forbidden_network"), QStringLiteral("x"), 403);
    const auto parsed = parseJson(r.body);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(parsed->contains("error"));
    const Json &detail = parsed->at("error");
    ASSERT_EQ(detail.size(), 2u);
    // Checking the first key pins the order, which lookups by name would not notice.
    EXPECT_EQ(detail.begin().key(), "code");
    EXPECT_EQ(detail.at("code"), "forbidden_network");
    EXPECT_EQ(detail.at("message"), "x");
    EXPECT_EQ(r.status, 403);
    // An error must not be taken for an event stream, so it carries no device id.
    EXPECT_FALSE(r.eventStreamDeviceID.has_value());
}

// A real client over loopback: curl's request is parsed the way a connection
// does it (the whole buffer after every receive), and curl reads our answer.
TEST(HttpResponse, CurlRoundTripOverLoopback)
{
    QTcpServer server;
    // Port 0 lets the system choose a free one, which the URL below then reads back.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Holds a two-byte character, so byte and character counts differ: 25 bytes for 24 characters.
    // The apostrophe needs no quoting because QProcess starts curl without a shell.
    const QByteArray payload = QByteArray("{\"name\":\"Ana's phone \xC3\xA9\"}");

    std::optional<HTTPRequest> received;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // Each connection collects its bytes in a buffer of its own, which must outlive this slot;
        // it is freed when the socket is destroyed.
        auto *buffer = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
        // socket and buffer are captured by value because these locals are gone when data arrives;
        // received is captured by reference and belongs to the test.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, buffer] {
            buffer->append(socket->readAll());
            const HTTPRequest::Parse parse = HTTPRequest::parse(*buffer);
            // The request may come in several pieces. Nothing is consumed, so the next call parses
            // everything received so far from the start.
            if (parse.outcome == HTTPRequest::Parse::Outcome::Incomplete)
                return;
            Json answer = Json::object();
            if (parse.isComplete()) {
                received = parse.request;
                answer["path"] = parse.request.path.toStdString();
                answer["bytes"] = parse.request.body.size();
                socket->write(HTTPResponse::json(answer, 202).serialized());
            } else {
                socket->write(HTTPResponse::error(QStringLiteral("bad_request"), QStringLiteral("no"), 400).serialized());
            }
            // Closes after the pending bytes are written, so the answer is not cut off.
            socket->disconnectFromHost();
        });
    });

    QProcess curl;
    // The single arg() call replaces %1, the lowest marker, and leaves %2F alone as a URL escape;
    // a second arg() would overwrite it. --data-binary makes this a POST and sends the payload
    // unchanged.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-i"), QStringLiteral("--max-time"), QStringLiteral("10"),
                QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                QString::fromUtf8(payload),
                QStringLiteral("http://127.0.0.1:%1/api/v1/pair?x=a%2Fb&y").arg(server.serverPort())});
    // The server lives on this thread, so its slots run while this wait handles events; blocking
    // on curl instead would stall both. The 15 seconds exceed curl's own limit of 10, so curl
    // gives up first and reports why.
    ASSERT_TRUE(test::waitUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(15)));
    ASSERT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();

    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->method, QStringLiteral("POST"));
    EXPECT_EQ(received->path, QStringLiteral("/api/v1/pair"));
    EXPECT_EQ(received->query.value(QStringLiteral("x")), QStringLiteral("a/b"));
    // A key without '=' is still present, with an empty value.
    EXPECT_TRUE(received->query.contains(QStringLiteral("y")));
    EXPECT_EQ(received->headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
    EXPECT_EQ(received->headers.value(QStringLiteral("host")), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    EXPECT_EQ(received->body, payload);

    const QByteArray out = curl.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("HTTP/1.1 202 Accepted\r\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\r\nAccess-Control-Allow-Origin: *\r\n")) << out.toStdString();
    // The blank line in front makes sure that the body is exactly this object, with the escaped
    // slashes and the payload's size in bytes.
    EXPECT_TRUE(out.endsWith("\r\n\r\n{\"path\":\"\\/api\\/v1\\/pair\",\"bytes\":" + QByteArray::number(payload.size()) + "}"))
        << out.toStdString();
}
