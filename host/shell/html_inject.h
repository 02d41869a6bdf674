#pragma once
// Puts the page bridge script into an HTML page before the page's own scripts.
#include <string>
#include <string_view>

namespace veltrane {

std::string inject_script(std::string_view html, std::string_view script);

}  // namespace veltrane
