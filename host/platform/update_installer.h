#pragma once
// Putting a verified update in place: on Linux an AppImage replaces the
// running file atomically and a .deb is handed to the system's package
// installer; on Windows the installer runs. Only ever called with a file
// whose signature has verified, of the kind its signature names.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace veltrane {

enum class UpdateInstall { replaced_running_file, handed_to_package_installer };

// The kinds of update file.
enum class UpdateKind { appimage, deb, windows_installer };

// How this copy of the program was installed: what it can update itself with.
enum class Installation { appimage, deb, windows_installer, unpackaged };
Installation this_installation();

// Where downloads wait for their verification and installation (created, this account's only).
Result<std::filesystem::path> update_download_folder();

Result<UpdateInstall> install_verified_update(UpdateKind kind, const std::filesystem::path& verified_file);

}  // namespace veltrane
