#include "platform/update_installer.h"

#include <cctype>

#include "platform/known_folders.h"
#include "platform/launcher.h"
#include "platform/windows/wide.h"

namespace veltrane {
// LocalAppData\veltrane\node\updates: nothing there needs to roam.
Result<std::filesystem::path> update_download_folder() {
  auto cache = web_view_cache_folder();
  if (!cache) return error("the cache folder cannot be resolved");
  const auto folder = cache->parent_path() / L"updates";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return error("the folder for updates cannot be made: " + utf8(folder.wstring()));
  return folder;
}

// The installer runs on its own and replaces the program's files once the
// program has ended: an executable installer directly, a Windows Installer
// package through msiexec.
Result<UpdateInstall> install_verified_update(const std::string& url, const std::filesystem::path& verified_file) {
  const std::string path = lower_case_url_path(url);
  const bool msi = path.ends_with(".msi");
  if (!msi && !path.ends_with(".exe")) return error("the update is neither an installer program nor an .msi package");
  const auto installer =
      verified_file.parent_path() / (msi ? L"veltrane-node-update.msi" : L"veltrane-node-update-setup.exe");
  std::error_code ec;
  std::filesystem::copy_file(verified_file, installer, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return error("the update could not be saved");
  const std::string file = utf8(installer.wstring());
  auto started = msi ? launch_detached("msiexec", {"/i", file}) : launch_detached(file, {});
  if (!started) return error("the installer could not be started: " + started.error());
  return UpdateInstall::handed_to_package_installer;
}

}  // namespace veltrane
