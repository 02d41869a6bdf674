#include "platform/opener.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>

#include "platform/launcher.h"
#include "platform/windows/wide.h"

namespace veltrane {

std::string path_argument(const std::string& path) { return path; }

namespace {

Status shell_open(const std::string& target) {
  const std::wstring what = wide(target);
  // Above 32 is success, by the function's old convention.
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", what.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return error("the system could not open " + target);
  return done();
}

}  // namespace

Status DesktopOpener::open_folder(const std::string& path) { return launch_detached("explorer", {path}); }

Status DesktopOpener::open_url(const std::string& url) { return shell_open(url); }

// Explorer, with the item selected in its folder.
Status DesktopOpener::reveal_item(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(std::filesystem::path(wide(path)), ec);
  if (ec) return error("cannot resolve " + path);
  return launch_detached("explorer", {"/select,", utf8(absolute.wstring())});
}

}  // namespace veltrane
