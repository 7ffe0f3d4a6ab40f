// libFuzzer target for the request parser, the response writer and the
// local-network checks the router applies to request headers. Built and run by
// scripts/fuzz.sh under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "http/httprequest.h"
#include "http/httpresponse.h"
#include "http/localnetwork.h"

using namespace brimtile;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool isTrimmed(const QString &s)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    return s.isEmpty() || (!blank(s.front()) && !blank(s.back()));
}

bool sameRequest(const HTTPRequest &a, const HTTPRequest &b)
{
    return a.method == b.method && a.path == b.path && a.query == b.query && a.headers == b.headers && a.body == b.body;
}

void checkComplete(const QByteArray &buffer, const HTTPRequest &r)
{
    require(r.path.startsWith(QLatin1Char('/')), "path begins with /");
    require(!r.path.contains(QChar(0)), "no NUL in the path");
    require(r.body.size() <= HTTPRequest::maxContentLength, "body within the limit");
    require(buffer.size() >= r.body.size(), "body inside the buffer");
    for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it) {
        require(it.key() == it.key().toLower(), "header names lower-cased");
        require(isTrimmed(it.key()) && isTrimmed(it.value()), "header names and values trimmed");
    }
    const qint64 length = r.headers.value(QStringLiteral("content-length"), QStringLiteral("0")).toLongLong();
    require(length == r.body.size(), "body is exactly Content-Length bytes");

    // Bytes after a complete request never change it.
    const HTTPRequest::Parse again = HTTPRequest::parse(buffer + "GET /x HTTP/1.1\r\n\r\n");
    require(again.isComplete() && sameRequest(again.request, r), "trailing bytes are ignored");

    // Request text echoed into a response can never add a header line.
    HTTPResponse echo = HTTPResponse::json(Json{{"path", r.path.toStdString()}}, 200);
    echo.headers.append({QStringLiteral("X-Method"), r.method});
    echo.headers.append({QStringLiteral("X-Host"), r.headers.value(QStringLiteral("host"))});
    const QByteArray bytes = echo.serialized();
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    require(end > 0, "the response has a header block");
    // Status line, two JSON headers, two own headers, length, connection, three CORS headers.
    require(bytes.first(end).count("\r\n") == 9, "no header injected");

    // The router's checks on the request's headers.
    const QString host = LocalNetwork::hostPart(r.headers.value(QStringLiteral("host")));
    (void)LocalNetwork::isLocalHost(host);
    (void)LocalNetwork::isLocalOrigin(r.headers.value(QStringLiteral("origin")));
    if (const auto address = LocalNetwork::parseAddress(host))
        require(LocalNetwork::parseAddress(address->text()) == address, "address text round-trips");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray buffer(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const HTTPRequest::Parse parse = HTTPRequest::parse(buffer);
    const HTTPRequest::Parse second = HTTPRequest::parse(buffer);
    require(parse.outcome == second.outcome, "parse is deterministic");
    switch (parse.outcome) {
    case HTTPRequest::Parse::Outcome::Complete:
        checkComplete(buffer, parse.request);
        break;
    case HTTPRequest::Parse::Outcome::Incomplete:
        require(buffer.contains("\r\n\r\n") || buffer.size() <= HTTPRequest::maxBytesWithoutBlankLine,
                "waits only within the limit");
        break;
    case HTTPRequest::Parse::Outcome::Invalid:
    case HTTPRequest::Parse::Outcome::TooLarge:
        break;
    }

    // The same bytes as a header text and an origin.
    const QString text = QString::fromUtf8(buffer);
    (void)LocalNetwork::isLocalHost(LocalNetwork::hostPart(text));
    (void)LocalNetwork::isLocalOrigin(text);
    return 0;
}
