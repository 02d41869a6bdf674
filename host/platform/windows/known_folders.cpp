#include "platform/known_folders.h"

#include <shlobj.h>
#include <windows.h>

#include <optional>

#include "platform/platform_errors.h"

namespace veltrane {
namespace {

// A folder the shell knows (roaming or local application data, the profile).
Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  wchar_t* found = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found);
  if (FAILED(hr) || found == nullptr) {
    CoTaskMemFree(found);
    return error(platform_errors::kDirError);
  }
  std::filesystem::path folder(found);
  CoTaskMemFree(found);
  return folder;
}

// As on Linux, an XDG base variable that holds an absolute path moves the
// folder (tests give each program its own); Windows itself sets none.
std::optional<std::filesystem::path> xdg_override(const wchar_t* variable) {
  const wchar_t* value = _wgetenv(variable);
  if (value == nullptr || *value == L'\0') return std::nullopt;
  std::filesystem::path folder(value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

Result<std::filesystem::path> app_folder(const wchar_t* variable, REFKNOWNFOLDERID id, const wchar_t* leaf) {
  auto base = xdg_override(variable);
  if (base) return *base / L"veltrane" / L"node" / leaf;
  auto known = known_folder(id);
  if (!known) return known;
  return *known / L"veltrane" / L"node" / leaf;
}

}  // namespace

// The data roams with the account; what the web view and the log keep stays
// on this computer.
Result<std::filesystem::path> per_user_data_folder() {
  return app_folder(L"XDG_DATA_HOME", FOLDERID_RoamingAppData, L"data");
}
Result<std::filesystem::path> web_view_data_folder() {
  return app_folder(L"XDG_DATA_HOME", FOLDERID_LocalAppData, L"webview");
}
Result<std::filesystem::path> web_view_cache_folder() {
  return app_folder(L"XDG_CACHE_HOME", FOLDERID_LocalAppData, L"cache");
}
Result<std::filesystem::path> log_folder() { return app_folder(L"XDG_STATE_HOME", FOLDERID_LocalAppData, L"log"); }

std::string expand_home(const std::string& typed) {
  if (typed != "~" && typed.rfind("~/", 0) != 0 && typed.rfind("~\\", 0) != 0) return typed;
  auto home = known_folder(FOLDERID_Profile);
  if (!home) return typed;
  const std::u8string folder = home->u8string();
  return std::string(folder.begin(), folder.end()) + typed.substr(1);
}

}  // namespace veltrane
