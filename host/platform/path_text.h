#pragma once
// Paths as the program's text: on Linux the system's bytes as they are; on
// Windows, whose paths are UTF-16, UTF-8 (never the code page of the day).
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

std::filesystem::path path_of_text(std::string_view text);
std::string text_of_path(const std::filesystem::path& path);

}  // namespace veltrane
