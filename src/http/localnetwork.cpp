/*
 * Decides whether an address, a host name or an Origin URL belongs to the local network, and
 * builds the 403 answer for those that do not. Binary addresses are judged by isLocal(), with
 * isPrivate() for the IPv4 ranges. Text goes through isLocalHost(), which tries it as an address
 * first and falls back to rules on the form of the name; no name is looked up. isLocalOrigin()
 * takes the host out of the URL and hands it to isLocalHost(). The functions share no changing
 * state, so they can be called in any order.
 */
#include "http/localnetwork.h"

#include <array>

#include <arpa/inet.h>

#include <QCoreApplication>
#include <QStringList>

#include "http/httprequest.h"

namespace brimtile {

namespace {

// The leading dot makes a suffix match whole labels only: "box.lan" matches, "box.mylan" does not.
// Entries must be lower case, since isLocalHost() lowers the name before comparing. ".home.arpa"
// needs its own entry because such a name does not end in ".home".
const std::array<QLatin1String, 6> kLocalSuffixes = {
    QLatin1String(".local"),
    QLatin1String(".localhost"),
    QLatin1String(".lan"),
    QLatin1String(".home"),
    QLatin1String(".home.arpa"),
    QLatin1String(".internal"),
};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<QString> percentDecoded(const QString &s)
{
    QByteArray out;
    const QByteArray in = s.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // Both digits must be there: "%4" has size 2, so 0 + 2 >= 2 refuses it, while "%41" passes
        // and gives "A".
        if (i + 2 >= in.size())
            return std::nullopt;
        const int h = hexValue(QLatin1Char(in[i + 1]));
        const int l = hexValue(QLatin1Char(in[i + 2]));
        if (h < 0 || l < 0)
            return std::nullopt;
        out.append(static_cast<char>(h * 16 + l));
        i += 2;
    }
    // Text is made only after all escapes are resolved, because one character may span several:
    // "%C3%A9" is two bytes but one letter.
    return QString::fromUtf8(out);
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Characters an origin URL may hold as they are.
bool isUrlChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20 || u >= 0x7F)
        return false;
    return !QStringView(u"\"<>\\^`{|}").contains(c);
}

// The host of a URL text, as URL components give it: nothing when the text
// is not a URL; an empty host when it has no authority.
struct UrlParts {
    QString scheme;
    std::optional<QString> host;
};

std::optional<UrlParts> parseUrl(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (!isUrlChar(c) && c != QLatin1Char('#'))
            return std::nullopt;
    }
    UrlParts parts;
    QStringView rest(text);
    // scheme ":" — only when the colon comes before any "/", "?" or "#".
    if (isAsciiLetter(rest[0])) {
        qsizetype i = 1;
        while (i < rest.size()
               && (isAsciiLetter(rest[i]) || isDigit(rest[i]) || rest[i] == QLatin1Char('+')
                   || rest[i] == QLatin1Char('-') || rest[i] == QLatin1Char('.')))
            ++i;
        // "localhost:8080" therefore reads as scheme "localhost" with no host, and the origin
        // "null" as neither scheme nor host; isLocalOrigin() turns both down.
        if (i < rest.size() && rest[i] == QLatin1Char(':')) {
            parts.scheme = rest.first(i).toString();
            rest = rest.sliced(i + 1);
        }
    }
    if (!rest.startsWith(QLatin1String("//")))
        return parts;
    rest = rest.sliced(2);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != QLatin1Char('/') && rest[end] != QLatin1Char('?')
           && rest[end] != QLatin1Char('#'))
        ++end;
    QStringView authority = rest.first(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.sliced(at + 1);
    QStringView host = authority;
    QStringView port;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // The brackets stay on the host here; isLocalHost() takes them off.
        host = authority.first(close + 1);
        const QStringView after = authority.sliced(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port = after.sliced(1);
        }
    } else {
        if (authority.contains(QLatin1Char('[')) || authority.contains(QLatin1Char(']')))
            return std::nullopt;
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = authority.first(colon);
            port = authority.sliced(colon + 1);
        }
    }
    for (const QChar c : port) {
        if (!isDigit(c))
            return std::nullopt;
    }
    // Decoding comes after the split, so an escaped "/", "@" or ":" cannot move the borders of the
    // host.
    const std::optional<QString> decoded = percentDecoded(host.toString());
    if (!decoded)
        return std::nullopt;
    parts.host = *decoded;
    return parts;
}

} // namespace

LocalNetwork::Host LocalNetwork::Host::fromName(const QString &name)
{
    Host h;
    h.kind = Kind::Name;
    h.name = name;
    return h;
}

// The bytes are in network order, first octet first. Their number is not checked here; text() and
// isPrivate() test for 4 themselves.
LocalNetwork::Host LocalNetwork::Host::fromIPv4(const QByteArray &bytes)
{
    Host h;
    h.kind = Kind::IPv4;
    h.address = bytes;
    return h;
}

LocalNetwork::Host LocalNetwork::Host::fromIPv6(const QByteArray &bytes, const QString &zone)
{
    Host h;
    h.kind = Kind::IPv6;
    h.address = bytes;
    h.zone = zone;
    return h;
}

LocalNetwork::Host LocalNetwork::Host::fromAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = address.toIPv4Address();
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((v4 >> (24 - 8 * i)) & 0xFF);
        return fromIPv4(bytes);
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        const QByteArray bytes(reinterpret_cast<const char *>(v6.c), 16);
        // ::ffff:a.b.c.d, as a dual-stack listener reports an IPv4 peer.
        if (bytes.startsWith(QByteArray(10, '\0') + "\xff\xff"))
            return fromIPv4(bytes.sliced(12));
        return fromIPv6(bytes, address.scopeId());
    }
    // An address of neither family becomes an empty name, which isLocal() answers with false.
    return fromName(QString());
}

QString LocalNetwork::Host::text() const
{
    switch (kind) {
    case Kind::Name:
        return name;
    case Kind::IPv4: {
        // inet_ntop() reads 4 bytes whatever the array holds, so a wrong size must stop here; the
        // IPv6 case does the same for 16.
        if (address.size() != 4)
            return QString();
        char buf[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, address.constData(), buf, sizeof buf);
        return QString::fromLatin1(buf);
    }
    case Kind::IPv6: {
        if (address.size() != 16)
            return QString();
        char buf[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, address.constData(), buf, sizeof buf);
        QString t = QString::fromLatin1(buf);
        if (!zone.isEmpty())
            t += QLatin1Char('%') + zone;
        return t;
    }
    }
    return QString();
}

bool LocalNetwork::isPrivate(const QByteArray &ipv4)
{
    if (ipv4.size() != 4)
        return false;
    const auto a = static_cast<unsigned char>(ipv4[0]);
    const auto b = static_cast<unsigned char>(ipv4[1]);
    return a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31)
        || (a == 192 && b == 168);
}

bool LocalNetwork::isLocal(const Host &host)
{
    switch (host.kind) {
    case Host::Kind::Name:
        // Names are judged by isLocalHost(); here they never count as local.
        return false;
    case Host::Kind::IPv4:
        return isPrivate(host.address);
    case Host::Kind::IPv6:
        break;
    }
    const QByteArray &b = host.address;
    if (b.size() != 16)
        return false;
    // Without the cast, a signed char would hold 0xFE as -2 and the comparisons below would fail.
    const auto at = [&b](int i) { return static_cast<unsigned char>(b[i]); };
    bool zeroTo9 = true;
    for (int i = 0; i < 10; ++i)
        zeroTo9 = zeroTo9 && at(i) == 0;
    if (zeroTo9 && at(10) == 0xFF && at(11) == 0xFF)
        return isPrivate(b.sliced(12, 4));
    bool zeroTo14 = true;
    for (int i = 0; i < 15; ++i)
        zeroTo14 = zeroTo14 && at(i) == 0;
    // ::1, the IPv6 loopback address.
    if (zeroTo14 && at(15) == 1)
        return true;
    // Link-local, fe80::/10: the ten fixed bits leave the second byte free from 0x80 to 0xBF.
    if (at(0) == 0xFE && at(1) >= 0x80 && at(1) <= 0xBF)
        return true;
    // Unique local addresses, fc00::/7: the mask drops the lowest bit, so 0xFC and 0xFD both
    // match.
    return (at(0) & 0xFE) == 0xFC;
}

QString LocalNetwork::hostPart(const QString &hostHeader)
{
    const QString t = trimmedSpacesAndTabs(hostHeader);
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close >= 0)
            return t.sliced(1, close - 1);
    }
    // Exactly one colon means a port follows: "box.lan:8080" gives "box.lan". A bare IPv6 address
    // such as "fe80::1" has more and is returned whole.
    if (t.count(QLatin1Char(':')) == 1)
        return t.first(t.indexOf(QLatin1Char(':')));
    return t;
}

std::optional<LocalNetwork::Host> LocalNetwork::parseAddress(const QString &text)
{
    // inet_pton takes only dotted-decimal IPv4 (no "127.1", octal or hex
    // forms) and the standard IPv6 notations.
    const QByteArray latin = text.toLatin1();
    if (latin.size() != text.size() || latin.contains('\0'))
        return std::nullopt;
    unsigned char buf[16] = {};
    if (inet_pton(AF_INET, latin.constData(), buf) == 1)
        return Host::fromIPv4(QByteArray(reinterpret_cast<const char *>(buf), 4));
    if (inet_pton(AF_INET6, latin.constData(), buf) == 1)
        return Host::fromIPv6(QByteArray(reinterpret_cast<const char *>(buf), 16));
    return std::nullopt;
}

bool LocalNetwork::isLocalHost(const QString &host)
{
    QString t = host.toLower();
    // Brackets go before the zone: "[fe80::1%eth0]" becomes "fe80::1%eth0" and then "fe80::1", the
    // form inet_pton() takes. Cutting at "%" first would lose the closing bracket.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        t = t.sliced(1, t.size() - 2);
    const qsizetype percent = t.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        t.truncate(percent);
    // A fully qualified name may end in a dot; without this step "box.local." would match no
    // suffix.
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.isEmpty())
        return false;
    // An address is settled here and must not reach the name rules: 2001:db8::1 has no dot and
    // would count as a single-label name below.
    if (const auto address = parseAddress(t))
        return isLocal(*address);
    if (t.contains(QLatin1Char(':')))
        return false;
    if (t == QLatin1String("localhost"))
        return true;
    // A name of one label, such as "printer", counts as local.
    if (!t.contains(QLatin1Char('.')))
        return true;
    for (const QLatin1String &suffix : kLocalSuffixes) {
        if (t.endsWith(suffix))
            return true;
    }
    return false;
}

bool LocalNetwork::isLocalOrigin(const QString &origin)
{
    const std::optional<UrlParts> url = parseUrl(origin);
    if (!url)
        return false;
    const QString scheme = url->scheme.toLower();
    // This also refuses an origin without a scheme, such as "//box.lan".
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (!url->host)
        return false;
    return isLocalHost(*url->host);
}

HTTPResponse LocalNetwork::refusal()
{
    // Only the sentence is translated; the code stays the same in each language, so clients can
    // compare it.
    return HTTPResponse::error(QStringLiteral("forbidden_network"),
                               QCoreApplication::translate("brimtile", "O Brimtile só atende aparelhos da rede local."),
                               403);
}

} // namespace brimtile
