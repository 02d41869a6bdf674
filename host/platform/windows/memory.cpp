#include "platform/memory.h"

#include <malloc.h>

namespace veltrane {

// The C runtime's heap on Windows gives large blocks back by itself; there is
// nothing to tune.
void tune_allocator() {}

void release_free_memory() { _heapmin(); }

}  // namespace veltrane
