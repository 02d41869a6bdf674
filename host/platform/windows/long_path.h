#pragma once
// Paths for the wide Windows API: absolute, backslashes, and the "\\?\" form
// so that a path past MAX_PATH still opens.
#include <cstdint>
#include <filesystem>
#include <string>

namespace veltrane {

std::wstring long_path(const std::filesystem::path& path);

// FILETIME's 100-ns ticks since 1601 as nanoseconds since 1970.
std::int64_t unix_nanoseconds(unsigned long low, unsigned long high);

}  // namespace veltrane
