#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace brimtile {

// Keeps the desktop from blanking the screen or going idle. Both calls
// return at once and answer later, exactly once, on the calling (main)
// thread; an inhibitor destroyed first drops its answers.
class IdleInhibitor {
public:
    enum class Release {
        Released,  // the inhibition is gone
        Gone,      // the service no longer exists or no longer knows it: gone too
        Refused,   // the service refused or did not answer; the inhibition may still hold
    };

    // The new inhibition's cookie, or nothing when the desktop refused or
    // has no service for it.
    using Inhibited = std::function<void(std::optional<quint32>)>;
    using Released = std::function<void(Release)>;

    virtual ~IdleInhibitor() = default;

    // Starts an inhibition named with reason.
    virtual void inhibit(const QString &reason, Inhibited done) = 0;
    virtual void release(quint32 cookie, Released done) = 0;
};

} // namespace brimtile
