#pragma once

#include "platform/heaptrimmer.h"

namespace brimtile {

// glibc's allocator: malloc_trim hands the free pages of every arena back.
class MallocTrimmer final : public HeapTrimmer {
public:
    void trim() override;
};

} // namespace brimtile
