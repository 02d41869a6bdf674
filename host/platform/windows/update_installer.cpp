/*
 * Makes the folder for updates and starts an installer from a file the caller has already
 * verified. The file is copied under a fixed name in its own folder and launched detached. Success
 * means that the installer has started, not that it has finished.
 */
#include "platform/update_installer.h"

#include "platform/known_folders.h"
#include "platform/launcher.h"
#include "platform/windows/wide.h"

namespace veltrane {
// LocalAppData\veltrane\node\updates: nothing there needs to roam.
Result<std::filesystem::path> update_download_folder() {
  auto cache = web_view_cache_folder();
  if (!cache) return error("the cache folder cannot be resolved");
  // A sibling of the web view's cache folder, not a folder inside it.
  const auto folder = cache->parent_path() / L"updates";
  std::error_code ec;
  // A folder that already exists is no error.
  std::filesystem::create_directories(folder, ec);
  if (ec) return error("the folder for updates cannot be made: " + utf8(folder.wstring()));
  return folder;
}

Installation this_installation() { return Installation::windows_installer; }

// The installer runs on its own and replaces the program's files once the
// program has ended.
Result<UpdateInstall> install_verified_update(UpdateKind kind, const std::filesystem::path& verified_file) {
  if (kind != UpdateKind::windows_installer) return error("only a Windows installer can be installed here");
  const auto installer = verified_file.parent_path() / L"veltrane-node-update-setup.exe";
  std::error_code ec;
  // A copy left by an earlier update is overwritten. The copy must be complete before the launch
  // below.
  std::filesystem::copy_file(verified_file, installer, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return error("the update could not be saved");
  auto started = launch_detached(utf8(installer.wstring()), {});
  if (!started) return error("the installer could not be started: " + started.error());
  return UpdateInstall::handed_to_package_installer;
}

}  // namespace veltrane
