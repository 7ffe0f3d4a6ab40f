#pragma once

#include "platform/updater.h"

namespace brimtile {

// An updater whose flags a test sets; setChecksAutomatically() and flag
// changes reach the owner only when the test calls changeFlags(), as a real
// updater reports them later.
class FakeUpdater final : public Updater {
public:
    bool updatesItself = true;
    int starts = 0;
    bool checkAllowed = true;
    bool automatic = true;
    bool askedAutomatic = true;
    int checks = 0;

    bool canUpdateItself() const override { return updatesItself; }
    void start() override { ++starts; }
    bool canCheck() const override { return checkAllowed; }
    bool checksAutomatically() const override { return automatic; }
    void setChecksAutomatically(bool on) override { askedAutomatic = on; }
    void checkNow() override { ++checks; }
    void setOnFlagsChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

    // The updater settles: stores what was asked and reports the change.
    void changeFlags(bool canCheckNow)
    {
        checkAllowed = canCheckNow;
        automatic = askedAutomatic;
        if (m_onChange)
            m_onChange();
    }

private:
    std::function<void()> m_onChange;
};

} // namespace brimtile
