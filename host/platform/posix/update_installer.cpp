#include "platform/update_installer.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/launcher.h"
#include "platform/process.h"

namespace veltrane {
namespace {

// Copies `from` beside `to` and renames it over `to`: the old file stays whole until the new one is.
Status replace_with_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto temporary = to.parent_path() / ("." + to.filename().string() + ".update");
  std::error_code ec;
  std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(temporary, to, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return error("the update could not be put in place");
  }
  return done();
}

}  // namespace

Result<std::filesystem::path> update_download_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (!(cache && *cache == '/') && !(home && *home == '/')) return error("the cache folder cannot be resolved");
  const std::filesystem::path base =
      cache && *cache == '/' ? std::filesystem::path(cache) : std::filesystem::path(home) / ".cache";
  const auto folder = base / "veltrane" / "node" / "updates";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return error("the folder for updates cannot be made: " + folder.string());
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  return folder;
}

// An AppImage names itself in APPIMAGE; the .deb puts the program under /usr.
Installation this_installation() {
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage && *appimage) return Installation::appimage;
  return current_executable().starts_with("/usr/") ? Installation::deb : Installation::unpackaged;
}

Result<UpdateInstall> install_verified_update(UpdateKind kind, const std::filesystem::path& verified_file) {
  if (kind == UpdateKind::appimage) {
    const char* running = std::getenv("APPIMAGE");
    if (!running || !*running) return error("this installation is not an AppImage and cannot replace itself");
    if (auto replaced = replace_with_copy(verified_file, running); !replaced) return std::move(replaced).take_error();
    ::chmod(running, 0755);
    return UpdateInstall::replaced_running_file;
  }
  if (kind == UpdateKind::deb) {
    const auto package = verified_file.parent_path() / "veltrane-node-update.deb";
    if (auto placed = replace_with_copy(verified_file, package); !placed) return error("the update could not be saved");
    if (auto opened = launch_detached("xdg-open", {package.string()}); !opened)
      return error("the package installer could not be started: " + opened.error());
    return UpdateInstall::handed_to_package_installer;
  }
  return error("a Windows installer cannot be installed here");
}

}  // namespace veltrane
