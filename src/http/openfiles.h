#pragma once

namespace brimtile {

// Raises the process's soft limit of open files to its hard limit, so that
// many connections and event streams do not run out of descriptors.
// Returns the soft limit now in force (LONG_MAX when unlimited), or -1 when
// it cannot be read.
long raiseOpenFilesLimit();

} // namespace brimtile
