#pragma once

#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include "http/httpresponse.h"

namespace brimtile {

// The tests that keep the deck server to the local network: the peer's
// address, and the hosts named by Host and Origin headers. Pure functions;
// each answers true or false (or a text) and never fails.
struct LocalNetwork final {
    LocalNetwork() = delete;

    // The remote end of a connection: a host name, an IPv4 address (4 bytes)
    // or an IPv6 address (16 bytes, with an optional zone).
    struct Host final {
        enum class Kind {
            Name,
            IPv4,
            IPv6,
        };
        Kind kind = Kind::Name;
        QString name;       // Kind::Name
        QByteArray address; // the raw address bytes for IPv4 and IPv6
        QString zone;       // IPv6 only: the interface of a scoped address

        static Host fromName(const QString &name);
        static Host fromIPv4(const QByteArray &bytes);
        static Host fromIPv6(const QByteArray &bytes, const QString &zone = {});
        // A peer address as a socket reports it. An IPv4-mapped IPv6 address
        // (::ffff:a.b.c.d, as a dual-stack listener gives IPv4 peers) becomes
        // the plain IPv4 address. A null address gives an empty name.
        static Host fromAddress(const QHostAddress &address);

        // The usual notation: 192.168.1.20, fe80::1%eth0, or the name. This is
        // the peer's key for the pairing rate limit and its label on screen.
        QString text() const;

        friend bool operator==(const Host &, const Host &) = default;
    };

    // True for 10.0.0.0/8, 127.0.0.0/8, 169.254.0.0/16, 172.16.0.0/12 and
    // 192.168.0.0/16; false for any other address or byte count.
    static bool isPrivate(const QByteArray &ipv4);

    // True when the host is an address on the local network: a private IPv4
    // address, ::1, fe80::/10, fc00::/7, or an IPv4-mapped private address.
    // A host name is never local here.
    static bool isLocal(const Host &host);

    // The answer to a peer that is not on the local network, or that the
    // socket cannot name: 403 "forbidden_network", "O Brimtile só atende
    // aparelhos da rede local."
    static HTTPResponse refusal();

    // The host of a Host header, without its port.
    static QString hostPart(const QString &hostHeader);

    // True when a host text (a name or an address literal, maybe bracketed,
    // maybe with a zone) designates this local network.
    static bool isLocalHost(const QString &host);

    // True when an Origin header value is an http or https origin whose host
    // is local. The text "null" is not.
    static bool isLocalOrigin(const QString &origin);

    // A dotted-decimal IPv4 or a standard IPv6 literal (no brackets, no zone),
    // as written; nothing for any other text. Mapped addresses stay IPv6.
    static std::optional<Host> parseAddress(const QString &text);
};

} // namespace brimtile
