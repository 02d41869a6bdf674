/*
 * Converts paths to and from UTF-8 by way of wide strings, independent of the process's code page.
 */
#include "platform/path_text.h"

#include "platform/windows/wide.h"

namespace veltrane {

std::filesystem::path path_of_text(std::string_view text) { return std::filesystem::path(wide(text)); }
std::string text_of_path(const std::filesystem::path& path) { return utf8(path.wstring()); }

}  // namespace veltrane
