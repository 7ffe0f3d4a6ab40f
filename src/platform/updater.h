#pragma once

#include <functional>

namespace brimtile {

// The software updater of the app: a framework that checks the product's
// update feed on its own schedule and on request.
class Updater {
public:
    virtual ~Updater() = default;

    // Whether the app updates itself on this system. Where a package manager
    // installs the app (Linux packages), it does not: nothing can be started
    // or checked.
    virtual bool canUpdateItself() const = 0;
    // Starts the updater's schedule. Only called when canUpdateItself().
    virtual void start() = 0;
    // Whether a check may be started now.
    virtual bool canCheck() const = 0;
    // Whether the updater checks by itself once a day.
    virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool on) = 0;
    // A check the user asked for; the updater shows what it finds itself.
    virtual void checkNow() = 0;
    // Called on the main thread after canCheck() or checksAutomatically()
    // changed.
    virtual void setOnFlagsChange(std::function<void()> onChange) = 0;
};

} // namespace brimtile
