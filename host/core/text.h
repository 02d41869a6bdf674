#pragma once
// Unicode text helpers: white space, blank text, lossy UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane {

// Unicode White_Space.
bool is_unicode_whitespace(std::uint32_t code_point);
// Empty, or only Unicode white space.
bool is_blank(std::string_view utf8);
// Valid UTF-8 kept as it is; each maximal invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace veltrane
