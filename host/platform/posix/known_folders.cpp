#include "platform/known_folders.h"

#include "platform/platform_errors.h"

#include <cstdlib>

namespace veltrane {
namespace {

// An XDG base folder: the variable when it holds an absolute path (relative
// values are ignored, as the XDG base directory rules say), else its default
// under $HOME.
Result<std::filesystem::path> xdg_home(const char* variable, std::filesystem::path fallback) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / fallback;
  return error(platform_errors::kDirError);
}

Result<std::filesystem::path> app_folder(const char* variable, const char* fallback, const char* leaf) {
  auto base = xdg_home(variable, fallback);
  if (!base) return base;
  return *base / "veltrane" / "node" / leaf;
}

}  // namespace

Result<std::filesystem::path> per_user_data_folder() { return app_folder("XDG_DATA_HOME", ".local/share", "data"); }
Result<std::filesystem::path> web_view_data_folder() { return app_folder("XDG_DATA_HOME", ".local/share", "webview"); }
Result<std::filesystem::path> web_view_cache_folder() { return app_folder("XDG_CACHE_HOME", ".cache", "webview"); }
Result<std::filesystem::path> log_folder() {
  auto base = xdg_home("XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / "veltrane" / "node";
}

std::string expand_home(const std::string& typed) {
  if (typed != "~" && typed.rfind("~/", 0) != 0) return typed;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return typed;
  return std::string(home) + typed.substr(1);
}

}  // namespace veltrane
