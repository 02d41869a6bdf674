#pragma once
// Texts compiled into the program as they are: the shell's page scripts and
// the built-in deployment settings.
#include <string_view>

namespace veltrane {

// The text stored under path ("/deployment.json", "/host/shell/page_bridge.js");
// a missing entry is a build fault and ends the process.
std::string_view builtin_text(std::string_view path);

}  // namespace veltrane
