#pragma once

#include <optional>

#include <QString>

namespace brimtile {

// Keeps the desktop from blanking the screen or going idle.
class IdleInhibitor {
public:
    enum class Release {
        Released,  // the inhibition is gone
        Gone,      // the service no longer exists or no longer knows it: gone too
        Refused,   // the service refused; the inhibition may still hold
    };

    virtual ~IdleInhibitor() = default;

    // Starts an inhibition named with reason; its cookie, or nothing when
    // the desktop refused or has no service for it.
    virtual std::optional<quint32> inhibit(const QString &reason) = 0;
    virtual Release release(quint32 cookie) = 0;
};

} // namespace brimtile
