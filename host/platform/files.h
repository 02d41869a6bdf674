#pragma once
// Reading and replacing whole files.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrane {

// The whole content of a file; fails with a short description (absent,
// unreadable, a folder).
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces a file so that a crash, a full disk or a failed write never leaves
// it half written: a temporary file in the same folder, flushed to disk, then
// renamed over the old one. Fails with a short description; the old file, if
// any, is left as it was.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace veltrane
