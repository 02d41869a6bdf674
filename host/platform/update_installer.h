#pragma once
// Putting a verified update in place on Linux: an AppImage replaces the
// running file atomically; a .deb or .rpm is handed to the system's package
// installer. Only ever called with a file whose signature has verified.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace veltrane {

enum class UpdateInstall { replaced_running_file, handed_to_package_installer };

// Where downloads wait for their verification and installation (created, this account's only).
Result<std::filesystem::path> update_download_folder();

// The path of a download address, lower-cased, without query or fragment:
// what tells the kind of installer.
std::string lower_case_url_path(const std::string& url);

Result<UpdateInstall> install_verified_update(const std::string& url, const std::filesystem::path& verified_file);

}  // namespace veltrane
