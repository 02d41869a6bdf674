/*
 * Works out the application's per-user folder paths from environment variables, without creating
 * or checking them on disk.
 */
#include "platform/known_folders.h"

#include "platform/platform_errors.h"

#include <cstdlib>

namespace veltrane {
namespace {

Result<std::filesystem::path> data_home() {
  // Relative values are ignored, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
  // HOME=/home/u gives /home/u/.local/share, and per_user_data_folder then adds
  // veltrane/node/data.
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::filesystem::path(home) / ".local" / "share";
  // Reached when both variables are unset, empty or relative; app_folder passes the error on
  // unchanged.
  return error(platform_errors::kDirError);
}

Result<std::filesystem::path> app_folder(const char* leaf) {
  auto base = data_home();
  if (!base) return base;
  return *base / "veltrane" / "node" / leaf;
}

}  // namespace

Result<std::filesystem::path> per_user_data_folder() { return app_folder("data"); }
Result<std::filesystem::path> web_view_data_folder() { return app_folder("webview"); }

}  // namespace veltrane
