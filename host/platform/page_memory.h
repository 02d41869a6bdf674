#pragma once
// Large blocks of memory straight from the system, in whole pages (huge
// pages where the system offers them), and handed straight back.
#include <cstddef>
#include <cstdint>

namespace veltrane {

// Null when the system has none to give.
std::uint8_t* map_pages(std::size_t bytes);
void unmap_pages(std::uint8_t* pages, std::size_t bytes);

}  // namespace veltrane
