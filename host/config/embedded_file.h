#pragma once
// One file compiled into the program by tools/embed_files.cpp.
#include <cstddef>
#include <span>
#include <string_view>

namespace veltrane {

struct EmbeddedFile {
  std::string_view path;      // "/" + path below the embedded root
  const unsigned char* data;  // stored bytes (Brotli-compressed in the asset table)
  std::size_t size;           // stored size
  std::size_t original_size;  // size before compression
};

// The page assets under ui/, each stored compressed with Brotli.
std::span<const EmbeddedFile> embedded_asset_table();
// Shell scripts and the built-in deployment settings, stored as they are.
std::span<const EmbeddedFile> builtin_text_table();

}  // namespace veltrane
