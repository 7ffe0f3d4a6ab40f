/*
 * Pins down how HTTPRequest::parse turns a byte buffer into an outcome and, when that is Complete,
 * into method, path, query, headers and body. parseCases() sets raw inputs beside the outcome they
 * must give, and ParseTable runs once per row, comparing the fields for complete requests. The
 * small builders before the table make inputs whose size or declared length matters, and the
 * requests expected from them. The last test feeds growing prefixes of one request, as a
 * connection would see it, and expects Incomplete until the final byte is there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "http/httprequest.h"

using namespace brimtile;
using Outcome = HTTPRequest::Parse::Outcome;

namespace {

// Text for failure messages. The switch has no default, so a compiler with enum warnings on can
// point out a new outcome without a name; "?" is left for values outside the listed ones.
const char *outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Complete:
        return "complete";
    case Outcome::Incomplete:
        return "incomplete";
    case Outcome::Invalid:
        return "invalid";
    case Outcome::TooLarge:
        return "tooLarge";
    }
    return "?";
}

// The fields a complete parse must yield, in decoded form: path and query after percent-decoding,
// header names in lower case, the body as raw bytes.
struct Expected {
    QString method;
    QString path;
    QMap<QString, QString> query;
    QMap<QString, QString> headers;
    QByteArray body;
};

// One table row, filled by position, so the member order matters. name becomes part of the gtest
// name and must therefore be unique and made of letters, digits or underscores.
struct ParseCase {
    std::string name;
    QByteArray input;
    Outcome outcome;
    std::optional<Expected> request; // checked field by field when complete
};

// Bytes of a literal that may hold NUL characters.
template <std::size_t N>
QByteArray bytes(const char (&literal)[N])
{
    // N also counts the NUL that ends the literal, so one is taken off: "a\0b" has N = 4 and gives
    // 3 bytes. Without an explicit length the array would stop at the first NUL and hold 1 byte.
    return QByteArray(literal, N - 1);
}

// A request whose header block (request line + header lines, without the
// blank line) is exactly blockSize bytes long.
QByteArray requestWithHeaderBlock(qsizetype blockSize)
{
    // These 23 bytes count towards the block: 16 for the request line with its CRLF and 7 for the
    // header name, colon and space. A blockSize of 16384 thus leaves 16361 bytes of padding; it
    // must not be below 23.
    const QByteArray head = "GET / HTTP/1.1\r\nx-pad: ";
    QByteArray r = head + QByteArray(blockSize - head.size(), 'a');
    return r + "\r\n\r\n";
}

// The declared length and the bytes really sent are separate, so a case can promise more than it
// delivers, such as 262144 declared and 1000 sent.
QByteArray postWithLength(qint64 length, qint64 bodyBytes)
{
    return "POST /api/v1/feed HTTP/1.1\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n"
        + QByteArray(bodyBytes, 'b');
}

// Writes one Content-Length line per value, with nothing after the colon, so each case decides for
// itself what surrounds the digits.
QByteArray withLengthHeaders(std::initializer_list<const char *> values, const QByteArray &body)
{
    QByteArray r = "POST / HTTP/1.1\r\n";
    for (const char *v : values)
        r += QByteArray("Content-Length:") + v + "\r\n";
    return r + "\r\n" + body;
}

Expected get(const QString &path, QMap<QString, QString> query = {}, QMap<QString, QString> headers = {})
{
    return {QStringLiteral("GET"), path, std::move(query), std::move(headers), {}};
}

// length is text because the parser keeps the header value as written: "002" must come back as
// "002" although it counts as 2 bytes.
Expected post(const QByteArray &body, const QString &length)
{
    return {QStringLiteral("POST"), QStringLiteral("/"), {}, {{QStringLiteral("content-length"), length}}, body};
}

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of
// ParseCase; otherwise a failure prints the struct as a dump of its bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

// Rows that expect no request pass {} for it, which leaves the optional empty. For a repeated key
// the later value wins, in the query (x=1&x=2 gives 2) as well as in the headers.
std::vector<ParseCase> parseCases()
{
    const QString feed = QStringLiteral("/api/v1/feed");
    std::vector<ParseCase> c;
    // Request line.
    c.push_back({"Minimal", "GET / HTTP/1.1\r\n\r\n", Outcome::Complete, get(QStringLiteral("/"))});
    c.push_back({"EmptyBuffer", "", Outcome::Incomplete, {}});
    c.push_back({"NoBlankLineYet", "GET / HTTP/1.1\r\nHost: a\r\n", Outcome::Incomplete, {}});
    // The method is neither checked against a list nor changed to upper case.
    c.push_back({"LowerCaseMethodHttp10", "get /x HTTP/1.0\r\n\r\n", Outcome::Complete,
                 Expected{QStringLiteral("get"), QStringLiteral("/x"), {}, {}, {}}});
    // Only the space separates the pieces of the request line: the tab stays in the method, and so
    // does the leading byte order mark, which a text decoder might otherwise swallow.
    c.push_back({"MethodKeptAsSent", "\xEF\xBB\xBFG\xC3\x89T\t / HTTP/1.1\r\n\r\n", Outcome::Complete,
                 Expected{QChar(0xFEFF) + QStringLiteral("G\u00C9T\t"), QStringLiteral("/"), {}, {}, {}}});
    // A run of spaces counts as one separator, so this line still has exactly three pieces.
    c.push_back({"RunsOfSpaces", "GET   /x    HTTP/1.1\r\n\r\n", Outcome::Complete, get(QStringLiteral("/x"))});
    c.push_back({"VersionHttp2", "GET / HTTP/2\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"TwoPieces", "GET /\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"FourPieces", "GET / x HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    // The blank line is there, so nothing more is awaited: an empty block is Invalid, not
    // Incomplete.
    c.push_back({"EmptyRequestLine", "\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"AsteriskTarget", "OPTIONS * HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"RelativeTarget", "GET index.html HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    // Scheme, host and port are dropped from an absolute target; path and query are kept.
    c.push_back({"AbsoluteTarget", "GET http://mac.local:7272/a?b=1 HTTP/1.1\r\n\r\n", Outcome::Complete,
                 get(QStringLiteral("/a"), {{QStringLiteral("b"), QStringLiteral("1")}})});
    c.push_back({"AbsoluteTargetWithoutPath", "GET http://mac.local HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"AbsoluteTargetBadPort", "GET http://mac.local:x/ HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"FragmentIgnored", "GET /a#top HTTP/1.1\r\n\r\n", Outcome::Complete, get(QStringLiteral("/a"))});
    c.push_back({"ControlCharInTarget", "GET /a\x01 HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"RawNonAsciiInTarget", "GET /\xC3\xA9 HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    // Percent-decoding of path and query.
    c.push_back({"DecodedPathAndQuery", "GET /a%20b?x=1&x=2&y HTTP/1.1\r\n\r\n", Outcome::Complete,
                 get(QStringLiteral("/a b"), {{QStringLiteral("x"), QStringLiteral("2")}, {QStringLiteral("y"), QString()}})});
    // The query is not read as form data, so '+' does not become a space. Splitting at '=' comes
    // before decoding: t=a%3Db gives key t with value "a=b".
    c.push_back({"PlusStaysPlus", "GET /p?q=a+b&r=%2B&t=a%3Db HTTP/1.1\r\n\r\n", Outcome::Complete,
                 get(QStringLiteral("/p"),
                     {{QStringLiteral("q"), QStringLiteral("a+b")},
                      {QStringLiteral("r"), QStringLiteral("+")},
                      {QStringLiteral("t"), QStringLiteral("a=b")}})});
    c.push_back({"Utf8Escapes", "GET /caf%C3%A9?n=%C3%A7 HTTP/1.1\r\n\r\n", Outcome::Complete,
                 get(QString::fromUtf8("/caf\xC3\xA9"), {{QStringLiteral("n"), QString::fromUtf8("\xC3\xA7")}})});
    c.push_back({"ByteOrderMarkInQueryKept", "GET /?%EF%BB%BFa=1 HTTP/1.1\r\n\r\n", Outcome::Complete,
                 get(QStringLiteral("/"), {{QChar(0xFEFF) + QStringLiteral("a"), QStringLiteral("1")}})});
    // After decoding, an escaped slash can't be told from a real one, so callers see /a/b.
    c.push_back({"EncodedSlash", "GET /a%2Fb HTTP/1.1\r\n\r\n", Outcome::Complete, get(QStringLiteral("/a/b"))});
    // The leading slash may itself be escaped, although a target such as index.html is refused.
    c.push_back({"EscapedLeadingSlash", "GET %2Fa HTTP/1.1\r\n\r\n", Outcome::Complete, get(QStringLiteral("/a"))});
    c.push_back({"BadEscapeLetters", "GET /a%zz HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"TruncatedEscape", "GET /a%2 HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"LonePercentInQuery", "GET /a?x=% HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"EscapeNotUtf8", "GET /%FF HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    // An escaped NUL is refused because code that takes the path as a C string would stop at
    // /index.html.
    c.push_back({"EscapedNulInPath", "GET /index.html%00.png HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"EscapedNulInQuery", "GET /?token=a%00b HTTP/1.1\r\n\r\n", Outcome::Invalid, {}});
    // Header lines.
    c.push_back({"HeaderWithoutColon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"RepeatedHeaderLastWins", "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", Outcome::Complete,
                 get(QStringLiteral("/"), {}, {{QStringLiteral("host"), QStringLiteral("b")}})});
    // The line is split at its first colon, so the value may hold more of them. Spaces and tabs
    // around name and value go, and leading blanks do not make the line a continuation of the one
    // before.
    c.push_back({"HeaderTrimmedAndLowerCased", "GET / HTTP/1.1\r\n \tX-Deck-Thing\t : \t a: b \t\r\nEmpty:\r\n\r\n",
                 Outcome::Complete,
                 get(QStringLiteral("/"), {},
                     {{QStringLiteral("x-deck-thing"), QStringLiteral("a: b")}, {QStringLiteral("empty"), QString()}})});
    c.push_back({"Utf8HeaderValue", "GET / HTTP/1.1\r\nX-Name: A\xC3\xA7\xC3\xA3o\r\n\r\n", Outcome::Complete,
                 get(QStringLiteral("/"), {}, {{QStringLiteral("x-name"), QString::fromUtf8("A\xC3\xA7\xC3\xA3o")}})});
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
    c.push_back({"HeaderBlockNotUtf8", "GET / HTTP/1.1\r\nX-Name: \xC3\x28\r\n\r\n", Outcome::Invalid, {}});
    // 0xC0 0xAF is a two-byte spelling of '/', which strict UTF-8 forbids.
    c.push_back({"OverlongUtf8", "GET / HTTP/1.1\r\nX-Name: \xC0\xAF\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"NulInHeaderValue", bytes("GET / HTTP/1.1\r\nX-A: a\0b\r\n\r\n"), Outcome::Invalid, {}});
    c.push_back({"NulInRequestLine", bytes("GET /\0 HTTP/1.1\r\n\r\n"), Outcome::Invalid, {}});
    // Lines end at CRLF alone. A lone LF or CR could be taken for a line end by another reader, so
    // both are refused instead of kept in the value.
    c.push_back({"BareLfInHeaderBlock", "GET / HTTP/1.1\r\nX-A: a\nX-B: b\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"BareCrInHeaderBlock", "GET / HTTP/1.1\r\nX-A: a\rX-B: b\r\n\r\n", Outcome::Invalid, {}});
    c.push_back({"NulInBodyKept", bytes("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na\0b"),
                 Outcome::Complete, post(bytes("a\0b"), QStringLiteral("3"))});
    // Header size limits.
    c.push_back({"NoBlankLineAtLimit", QByteArray(16384, 'a'), Outcome::Incomplete, {}});
    // With no blank line in sight, one byte past 16384 already ends the wait.
    c.push_back({"NoBlankLineOverLimit", QByteArray(16385, 'a'), Outcome::TooLarge, {}});
    c.push_back({"HeaderBlockAtLimit", requestWithHeaderBlock(16384), Outcome::Complete,
                 get(QStringLiteral("/"), {}, {{QStringLiteral("x-pad"), QString(16384 - 23, QLatin1Char('a'))}})});
    // Once the blank line is found, an oversized block is Invalid, unlike the unfinished one
    // above, which is TooLarge.
    c.push_back({"HeaderBlockOverLimit", requestWithHeaderBlock(16385), Outcome::Invalid, {}});
    // Content-Length forms.
    c.push_back({"BodyAtLimit", postWithLength(262144, 262144), Outcome::Complete,
                 Expected{QStringLiteral("POST"), feed, {}, {{QStringLiteral("content-length"), QStringLiteral("262144")}},
                          QByteArray(262144, 'b')}});
    c.push_back({"BodyAtLimitNotYetArrived", postWithLength(262144, 1000), Outcome::Incomplete, {}});
    // The answer follows from the declared length, before any body byte arrives.
    c.push_back({"LengthOverLimitBeforeBody", postWithLength(262145, 0), Outcome::TooLarge, {}});
    // Thirty digits do not fit in 64 bits; that must still count as too large, not as malformed.
    c.push_back({"LengthHugeNumber", withLengthHeaders({"123456789012345678901234567890"}, {}), Outcome::TooLarge, {}});
    c.push_back({"LengthNegative", withLengthHeaders({"-1"}, {}), Outcome::Invalid, {}});
    c.push_back({"LengthLetters", withLengthHeaders({"abc"}, {}), Outcome::Invalid, {}});
    c.push_back({"LengthEmpty", withLengthHeaders({""}, {}), Outcome::Invalid, {}});
    // From here the malformed lengths come with a body of two bytes, so a lenient number reader
    // would produce a complete request and be noticed.
    c.push_back({"LengthFraction", withLengthHeaders({"1.5"}, "ab"), Outcome::Invalid, {}});
    c.push_back({"LengthPlusSign", withLengthHeaders({"+2"}, "ab"), Outcome::Invalid, {}});
    c.push_back({"LengthHex", withLengthHeaders({"0x2"}, "ab"), Outcome::Invalid, {}});
    c.push_back({"LengthCommaList", withLengthHeaders({"2, 2"}, "ab"), Outcome::Invalid, {}});
    c.push_back({"LengthPaddedWithSpaces", withLengthHeaders({" \t2 \t"}, "ab"), Outcome::Complete,
                 post("ab", QStringLiteral("2"))});
    c.push_back({"LengthLeadingZeros", withLengthHeaders({"002"}, "ab"), Outcome::Complete, post("ab", QStringLiteral("002"))});
    c.push_back({"LengthBodyShort", withLengthHeaders({"3"}, "ab"), Outcome::Incomplete, {}});
    c.push_back({"DuplicateLengthsEqual", withLengthHeaders({"2", "2"}, "ab"), Outcome::Complete, post("ab", QStringLiteral("2"))});
    // Three body bytes satisfy either length, so the refusal can come only from the conflict.
    c.push_back({"DuplicateLengthsConflict", withLengthHeaders({"2", "3"}, "abc"), Outcome::Invalid, {}});
    c.push_back({"DuplicateLengthsOneBad", withLengthHeaders({"2", "x"}, "ab"), Outcome::Invalid, {}});
    c.push_back({"TransferEncodingRefused",
                 "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", Outcome::Invalid, {}});
    // The body ends after the declared 2 bytes; what follows is neither part of it nor an error.
    c.push_back({"PipelinedSecondRequestIgnored",
                 "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nabGET /two HTTP/1.1\r\n\r\n", Outcome::Complete,
                 post("ab", QStringLiteral("2"))});
    return c;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTheOutcomeAndFields)
{
    const ParseCase &tc = GetParam();
    const HTTPRequest::Parse result = HTTPRequest::parse(tc.input);
    // Stops here on a mismatch, since the fields below mean something only for the expected
    // outcome.
    ASSERT_EQ(result.outcome, tc.outcome) << outcomeName(result.outcome) << " instead of " << outcomeName(tc.outcome);
    EXPECT_EQ(result.isComplete(), tc.outcome == Outcome::Complete);
    if (tc.outcome != Outcome::Complete)
        return;
    // A Complete row without an expected request is a mistake in the table; this fails it before
    // the optional is dereferenced.
    ASSERT_TRUE(tc.request.has_value());
    const HTTPRequest &r = result.request;
    EXPECT_EQ(r.method, tc.request->method);
    EXPECT_EQ(r.path, tc.request->path);
    EXPECT_EQ(r.query, tc.request->query);
    // Whole maps are compared, so an extra header fails as much as a missing one.
    EXPECT_EQ(r.headers, tc.request->headers);
    EXPECT_EQ(r.body, tc.request->body);
}

INSTANTIATE_TEST_SUITE_P(Http, ParseTable, ::testing::ValuesIn(parseCases()),
                         [](const ::testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

} // namespace

// The connection parses the whole buffer again after every receive: every
// strict prefix of a request is incomplete, and the whole is the request.
TEST(HttpRequest, EveryPrefixIsIncompleteUntilTheLastByte)
{
    const QByteArray full = "PUT /api/v1/layout?token=t%2Fk HTTP/1.1\r\nHost: mac.local:7272\r\n"
                            "Content-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"a\":[1,2]}";
    // The range starts at the empty buffer and includes the cuts inside the 11-byte body, where
    // the headers are already whole but the length is not yet met.
    for (qsizetype n = 0; n < full.size(); ++n)
        ASSERT_EQ(HTTPRequest::parse(full.first(n)).outcome, Outcome::Incomplete) << "prefix of " << n << " bytes";
    const HTTPRequest::Parse result = HTTPRequest::parse(full);
    ASSERT_TRUE(result.isComplete());
    EXPECT_EQ(result.request.query.value(QStringLiteral("token")), QStringLiteral("t/k"));
    EXPECT_EQ(result.request.body, QByteArray("{\"a\":[1,2]}"));
    EXPECT_EQ(result.request.header(QStringLiteral("host")), QStringLiteral("mac.local:7272"));
    // A header that was not sent gives nullopt, which differs from one sent with an empty value.
    EXPECT_EQ(result.request.header(QStringLiteral("origin")), std::nullopt);
}
