#pragma once
// Starting with the system: an XDG autostart entry for the current user.
#include <filesystem>

#include "core/result.h"

namespace veltrane {

// $XDG_CONFIG_HOME/autostart/veltrane-node.desktop ($HOME/.config by default).
Result<std::filesystem::path> autostart_entry_path();
Status enable_autostart(const std::string& executable);
Status disable_autostart();
Result<bool> autostart_enabled();

}  // namespace veltrane
