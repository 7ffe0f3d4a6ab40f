#pragma once

namespace brimtile {

// Gives back to the system the memory that the process's heap keeps after
// the program freed it (a dropped window's engine and scene graph), so that
// it stops counting against the process. What the program still uses stays.
class HeapTrimmer {
public:
    virtual ~HeapTrimmer() = default;
    virtual void trim() = 0;
};

} // namespace brimtile
