#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace brimtile {

// The names this computer goes by on the local network.
class HostNames {
public:
    virtual ~HostNames() = default;

    // The name the user gave the computer ("Ana's laptop"), or nothing.
    virtual std::optional<QString> computerName() const = 0;

    // The host name the computer announces on the local network, without the
    // ".local" domain, or nothing when there is none.
    virtual std::optional<QString> localHostName() const = 0;
};

// The system's own names.
std::unique_ptr<HostNames> makeSystemHostNames();

// The operating system as decks are told it in the service record: the one
// this build is for.
inline QString operatingSystemName()
{
    return QStringLiteral("linux");
}

} // namespace brimtile
