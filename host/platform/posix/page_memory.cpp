#include "platform/page_memory.h"

#include <sys/mman.h>

namespace veltrane {

std::uint8_t* map_pages(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // A few page faults instead of thousands.
  ::madvise(p, bytes, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(p);
}

void unmap_pages(std::uint8_t* pages, std::size_t bytes) { ::munmap(pages, bytes); }

}  // namespace veltrane
