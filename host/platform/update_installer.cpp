/*
 * Puts an update in place by the ending of its URL's path: an AppImage overwrites the running
 * image, a .deb or .rpm is saved to a cache folder and opened with xdg-open. The bytes are not
 * checked here, so they must be verified before the call.
 */
#include "platform/update_installer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/launcher.h"

namespace veltrane {
namespace {

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string url_path(const std::string& url) {
  // Without "?" or "#" the search gives npos and the whole URL is kept.
  std::string path = url.substr(0, url.find_first_of("?#"));
  for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path;
}

std::filesystem::path download_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CACHE_HOME is ignored, as if it were unset.
  std::filesystem::path base = cache && *cache == '/' ? cache : (home ? std::filesystem::path(home) / ".cache" : "/tmp");
  return base / "veltrane" / "node" / "updates";
}

}  // namespace

Result<UpdateInstall> install_verified_update(const std::string& url, const std::string& verified_bytes) {
  const std::string path = url_path(url);
  if (ends_with(path, ".appimage")) {
    // The AppImage runtime sets APPIMAGE to the image's own path; without it there is no file to
    // replace.
    const char* running = std::getenv("APPIMAGE");
    if (!running || !*running) return error("this installation is not an AppImage and cannot replace itself");
    if (auto written = write_file_atomically(running, verified_bytes); !written)
      return error("the update could not be put in place: " + written.error());
    ::chmod(running, 0755);
    return UpdateInstall::replaced_running_file;
  }
  if (ends_with(path, ".deb") || ends_with(path, ".rpm")) {
    const auto folder = download_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto file = folder / (ends_with(path, ".deb") ? "veltrane-node-update.deb" : "veltrane-node-update.rpm");
    if (ec || !write_file_atomically(file, verified_bytes)) return error("the update could not be saved");
    // Success means only that xdg-open was started, not that the package is installed.
    if (auto opened = launch_detached("xdg-open", {file.string()}); !opened)
      return error("the package installer could not be started: " + opened.error());
    return UpdateInstall::handed_to_package_installer;
  }
  return error("the update is neither an AppImage nor a .deb or .rpm package");
}

}  // namespace veltrane
