#include "http/httprequest.h"

#include <QByteArrayView>
#include <QList>
#include <QStringDecoder>

namespace brimtile {

namespace {

using Outcome = HTTPRequest::Parse::Outcome;

HTTPRequest::Parse outcome(Outcome o)
{
    HTTPRequest::Parse p;
    p.outcome = o;
    return p;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (n - i <= extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// Decodes bytes already known to be UTF-8, keeping a leading byte-order mark
// as the character it is.
QString fromValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Characters a request target may hold as they are. Controls, space, DEL,
// non-ASCII bytes and the characters a URL never carries unescaped are out.
bool isTargetChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
        return false;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return false;
    default:
        return true;
    }
}

// Percent-decodes one component of the target. Malformed escapes, bytes that
// do not form UTF-8 text and NUL characters give nothing.
std::optional<QString> decodeComponent(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= raw.size())
            return std::nullopt;
        const int h = hexValue(raw[i + 1]);
        const int l = hexValue(raw[i + 2]);
        if (h < 0 || l < 0)
            return std::nullopt;
        out.append(static_cast<char>(h * 16 + l));
        i += 2;
    }
    if (out.contains('\0') || !isValidUtf8(out))
        return std::nullopt;
    return fromValidUtf8(out);
}

bool isAllDigits(QByteArrayView s)
{
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// An authority of an absolute target: [userinfo@]host[:port], where host is a
// name, an IPv4 address or a bracketed IPv6 literal.
bool isValidAuthority(QByteArrayView authority)
{
    const qsizetype at = authority.lastIndexOf('@');
    const QByteArrayView hostPort = at >= 0 ? authority.sliced(at + 1) : authority;
    if (hostPort.startsWith('[')) {
        const qsizetype close = hostPort.indexOf(']');
        if (close < 0)
            return false;
        const QByteArrayView rest = hostPort.sliced(close + 1);
        if (rest.isEmpty())
            return true;
        return rest.startsWith(':') && isAllDigits(rest.sliced(1));
    }
    if (hostPort.contains('[') || hostPort.contains(']'))
        return false;
    const qsizetype colon = hostPort.lastIndexOf(':');
    return colon < 0 || isAllDigits(hostPort.sliced(colon + 1));
}

bool isSchemeStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeChar(char c)
{
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Splits a request target (origin form or absolute URL) into its decoded path
// and query. False when the target is not a well-formed URL reference or its
// path does not begin with "/".
bool parseTarget(QByteArrayView target, QString &path, QMap<QString, QString> &query)
{
    for (const char c : target) {
        if (!isTargetChar(c) && c != '#')
            return false;
    }
    // The fragment never reaches the server's logic, but must be well formed.
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0) {
        if (target.sliced(hash + 1).contains('#'))
            return false;
        target = target.first(hash);
    }

    QByteArrayView rawQuery;
    bool hasQuery = false;
    const qsizetype question = target.indexOf('?');
    if (question >= 0) {
        rawQuery = target.sliced(question + 1);
        hasQuery = true;
        target = target.first(question);
    }

    // An absolute URL: scheme ":" hier-part.
    if (!target.isEmpty() && isSchemeStart(target[0])) {
        qsizetype i = 1;
        while (i < target.size() && isSchemeChar(target[i]))
            ++i;
        if (i < target.size() && target[i] == ':')
            target = target.sliced(i + 1);
    }
    if (target.startsWith("//")) {
        const QByteArrayView afterSlashes = target.sliced(2);
        qsizetype end = afterSlashes.indexOf('/');
        if (end < 0)
            end = afterSlashes.size();
        if (!isValidAuthority(afterSlashes.first(end)))
            return false;
        target = afterSlashes.sliced(end);
    }

    const std::optional<QString> decodedPath = decodeComponent(target);
    if (!decodedPath || !decodedPath->startsWith(QLatin1Char('/')))
        return false;
    path = *decodedPath;

    if (hasQuery && !rawQuery.isEmpty()) {
        qsizetype start = 0;
        while (start <= rawQuery.size()) {
            qsizetype end = rawQuery.indexOf('&', start);
            if (end < 0)
                end = rawQuery.size();
            const QByteArrayView item = rawQuery.sliced(start, end - start);
            const qsizetype eq = item.indexOf('=');
            const auto name = decodeComponent(eq >= 0 ? item.first(eq) : item);
            const auto value = eq >= 0 ? decodeComponent(item.sliced(eq + 1)) : std::optional<QString>(QString());
            if (!name || !value)
                return false;
            query.insert(*name, *value);
            start = end + 1;
        }
    }
    return true;
}

// A Content-Length value: one or more decimal digits. Gives -1 for any other
// form, and maxContentLength + 1 for every number above the limit, however
// long its digit string.
qint64 contentLengthValue(const QString &text)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return -1;
        if (value <= HTTPRequest::maxContentLength)
            value = value * 10 + (ch.unicode() - '0');
    }
    return value > HTTPRequest::maxContentLength ? HTTPRequest::maxContentLength + 1 : value;
}

} // namespace

QString trimmedSpacesAndTabs(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && (s[begin] == QLatin1Char(' ') || s[begin] == QLatin1Char('\t')))
        ++begin;
    while (end > begin && (s[end - 1] == QLatin1Char(' ') || s[end - 1] == QLatin1Char('\t')))
        --end;
    return s.sliced(begin, end - begin);
}

std::optional<QString> HTTPRequest::header(const QString &lowerCaseName) const
{
    const auto it = headers.constFind(lowerCaseName);
    if (it == headers.constEnd())
        return std::nullopt;
    return *it;
}

HTTPRequest::Parse HTTPRequest::parse(const QByteArray &buffer)
{
    const qsizetype separator = buffer.indexOf("\r\n\r\n");
    if (separator < 0)
        return outcome(buffer.size() > maxBytesWithoutBlankLine ? Outcome::TooLarge : Outcome::Incomplete);
    if (separator > maxHeaderBlock)
        return outcome(Outcome::Invalid);

    const QByteArrayView block(buffer.constData(), separator);
    // Header lines end with CR LF only; a NUL, a lone CR or a lone LF inside
    // the block is never accepted, so no header can hide behind one.
    for (qsizetype i = 0; i < block.size(); ++i) {
        const char c = block[i];
        if (c == '\0')
            return outcome(Outcome::Invalid);
        if (c == '\r' && (i + 1 >= block.size() || block[i + 1] != '\n'))
            return outcome(Outcome::Invalid);
        if (c == '\n' && (i == 0 || block[i - 1] != '\r'))
            return outcome(Outcome::Invalid);
    }
    if (!isValidUtf8(block))
        return outcome(Outcome::Invalid);

    const QString text = fromValidUtf8(block);
    const QList<QStringView> lines = QStringView(text).split(QStringLiteral("\r\n"));

    const QList<QStringView> requestLine = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (requestLine.size() != 3 || !requestLine[2].startsWith(QLatin1String("HTTP/1.")))
        return outcome(Outcome::Invalid);

    Parse result;
    HTTPRequest &request = result.request;
    request.method = requestLine[0].toString();
    if (!parseTarget(QByteArrayView(requestLine[1].toUtf8()), request.path, request.query))
        return outcome(Outcome::Invalid);

    QList<qint64> lengths;
    bool hasTransferEncoding = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return outcome(Outcome::Invalid);
        const QString name = trimmedSpacesAndTabs(line.first(colon).toString()).toLower();
        const QString value = trimmedSpacesAndTabs(line.sliced(colon + 1).toString());
        if (name == QLatin1String("content-length"))
            lengths.append(contentLengthValue(value));
        else if (name == QLatin1String("transfer-encoding"))
            hasTransferEncoding = true;
        request.headers.insert(name, value);
    }

    // A body framed any other way than by one Content-Length would be read
    // as something it is not: refuse it rather than guess.
    if (hasTransferEncoding)
        return outcome(Outcome::Invalid);
    qint64 length = 0;
    for (const qint64 l : lengths) {
        if (l < 0)
            return outcome(Outcome::Invalid);
    }
    for (const qint64 l : lengths) {
        if (l != lengths.first())
            return outcome(Outcome::Invalid);
    }
    if (!lengths.isEmpty())
        length = lengths.first();
    if (length > maxContentLength)
        return outcome(Outcome::TooLarge);

    const qsizetype bodyStart = separator + 4;
    if (buffer.size() - bodyStart < length)
        return outcome(Outcome::Incomplete);
    request.body = buffer.sliced(bodyStart, length);
    result.outcome = Outcome::Complete;
    return result;
}

} // namespace brimtile
