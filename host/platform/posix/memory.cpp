#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrane {

void tune_allocator() {
#if defined(__GLIBC__)
  // An arena per thread keeps what each thread ever freed; two are plenty
  // for commands that mostly wait.
  mallopt(M_ARENA_MAX, 2);
  // A fixed threshold: left dynamic, it rises after the first large free and
  // later large answers then stay in the heap for good.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace veltrane
