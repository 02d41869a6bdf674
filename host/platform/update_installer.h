#pragma once
// Putting a verified update in place: on Linux an AppImage replaces the
// running file atomically and a .deb is installed by apt-get (as root, or
// through pkexec), or the error says what to run; on Windows the installer
// runs. Only ever called with a file
// whose signature has verified, of the kind its signature names.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace veltrane {

enum class UpdateInstall {
  replaced_running_file,        // an AppImage: the new program starts in its place
  installed_package,            // a .deb: installed, the new program starts in its place
  handed_to_package_installer,  // Windows: the installer runs once this program has ended
};

// The kinds of update file.
enum class UpdateKind { appimage, deb, windows_installer };

// How this copy of the program was installed: what it can update itself with.
enum class Installation { appimage, deb, windows_installer, unpackaged };
Installation this_installation();

// Where downloads wait for their verification and installation (created, this account's only).
Result<std::filesystem::path> update_download_folder();

Result<UpdateInstall> install_verified_update(UpdateKind kind, const std::filesystem::path& verified_file);

}  // namespace veltrane
