#pragma once
// Start with the system: enable, disable, is_enabled. Registered, and idle
// unless the host itself calls it (pages are refused).
#include <string>

#include "core/router.h"

namespace veltrane {

// The entry starts `executable` with no extra launch arguments.
void add_autostart_commands(Router& router, std::string executable);

}  // namespace veltrane
