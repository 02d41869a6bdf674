#pragma once
// Starting with the system, for the current user: on Linux an XDG autostart
// entry; on Windows a value under the Run key with its StartupApproved twin.
#include <filesystem>

#include "core/result.h"

namespace veltrane {

// $XDG_CONFIG_HOME/autostart/veltrane-node.desktop ($HOME/.config by default);
// on Windows, where the entry is no file, an error.
Result<std::filesystem::path> autostart_entry_path();
Status enable_autostart(const std::string& executable);
Status disable_autostart();
Result<bool> autostart_enabled();

}  // namespace veltrane
