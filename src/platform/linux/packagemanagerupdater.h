#pragma once

#include "platform/updater.h"

namespace brimtile {

// Linux: the app comes from the system's package manager, which also brings
// its updates. The app itself checks nothing and installs nothing.
class PackageManagerUpdater final : public Updater {
public:
    bool canUpdateItself() const override { return false; }
    void start() override {}
    bool canCheck() const override { return false; }
    bool checksAutomatically() const override { return false; }
    void setChecksAutomatically(bool) override {}
    void checkNow() override {}
    void setOnFlagsChange(std::function<void()>) override {}
};

} // namespace brimtile
