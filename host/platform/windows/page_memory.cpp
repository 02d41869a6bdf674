/*
 * Reserves and commits zeroed read-write pages in one step; null comes back when the system
 * refuses.
 */
#include "platform/page_memory.h"

#include <windows.h>

namespace veltrane {

std::uint8_t* map_pages(std::size_t bytes) {
  return static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// MEM_RELEASE demands a size of 0 and the very address map_pages returned.
void unmap_pages(std::uint8_t* pages, std::size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace veltrane
