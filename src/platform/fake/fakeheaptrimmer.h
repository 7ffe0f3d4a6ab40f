#pragma once

#include "platform/heaptrimmer.h"

namespace brimtile {

// Counts the trims.
class FakeHeapTrimmer final : public HeapTrimmer {
public:
    int trims = 0;
    void trim() override { ++trims; }
};

} // namespace brimtile
