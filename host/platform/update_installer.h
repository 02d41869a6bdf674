#pragma once
// Putting a verified update in place on Linux: an AppImage replaces the
// running file atomically; a .deb or .rpm is handed to the system's package
// installer. Only ever called with bytes whose signature has verified.
#include <string>

#include "core/result.h"

namespace veltrane {

enum class UpdateInstall { replaced_running_file, handed_to_package_installer };

Result<UpdateInstall> install_verified_update(const std::string& url, const std::string& verified_bytes);

}  // namespace veltrane
