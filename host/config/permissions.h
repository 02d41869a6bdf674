#pragma once
// The component commands the pages of the main window may call. Everything
// else under a "plugin:" name is refused. Checked in one place for every shell.
#include <string_view>

namespace veltrane {

bool page_may_call(std::string_view component, std::string_view command);

}  // namespace veltrane
