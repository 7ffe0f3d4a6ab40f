/*
 * Asks glibc to release free heap memory, keeping no padding.
 */
#include "platform/linux/malloctrimmer.h"

#include <malloc.h>

namespace brimtile {

void MallocTrimmer::trim()
{
    ::malloc_trim(0);
}

} // namespace brimtile
