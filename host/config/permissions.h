#pragma once
// The shell core's commands the pages of the main window may call. A service
// component's command declares its own access where it is registered
// (core/command_traits.h); everything else under a "plugin:" name is refused.
#include <string_view>

namespace veltrane {

bool shell_core_grants(std::string_view component, std::string_view command);

}  // namespace veltrane
