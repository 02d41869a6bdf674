#pragma once
// Text between the program's UTF-8 and the wide (UTF-16) strings of the
// Windows API.
#include <string>
#include <string_view>

namespace veltrane {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);
// The system's text for an error code (GetLastError), in UTF-8.
std::string system_error_text(unsigned long code);

}  // namespace veltrane
