#pragma once

#include "platform/networklink.h"

namespace brimtile {

// Answers what the test sets and counts the questions asked.
class FakeNetworkLink final : public NetworkLink {
public:
    bool up = true;
    int reads = 0;

    bool isUp() override
    {
        ++reads;
        return up;
    }
};

} // namespace brimtile
