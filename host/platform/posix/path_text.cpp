/*
 * Converts between text and paths without re-encoding, as POSIX paths are plain byte strings.
 */
#include "platform/path_text.h"

namespace veltrane {

std::filesystem::path path_of_text(std::string_view text) { return std::filesystem::path(std::string(text)); }
std::string text_of_path(const std::filesystem::path& path) { return path.string(); }

}  // namespace veltrane
