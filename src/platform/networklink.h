#pragma once

#include <memory>

#include <QString>

namespace brimtile {

// Whether a usable local network is up: a Wi-Fi or wired Ethernet interface
// of real hardware (not a bridge, tunnel or other virtual link) is up. The
// link watches the interfaces from its first question on; it reads true
// until its first update, which comes soon after on the main thread, and
// follows every change after that.
class NetworkLink {
public:
    virtual ~NetworkLink() = default;

    virtual bool isUp() = 0;
};

// The link of this machine, over the interfaces under root ("/" reads
// /sys/class/net).
std::unique_ptr<NetworkLink> makeNetworkLink(const QString &root = QStringLiteral("/"));

} // namespace brimtile
