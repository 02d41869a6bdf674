/*
 * Turns starting with the system on or off for the current account, through two registry values of
 * the same name: the command under the Run key and the approval beside it. Enabling writes the
 * command first and the approval only if that worked; disabling deletes them in the same order and
 * stops at the first error.
 */
#include "platform/autostart.h"

#include <windows.h>

#include "config/identity.h"
#include "platform/windows/launcher_command_line.h"
#include "platform/windows/wide.h"

namespace veltrane {
namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where the system keeps whether a start entry is turned on (Task Manager's
// Startup page): twelve bytes, the first 2 for on.
constexpr const wchar_t* kApprovedKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::wstring value_name() { return wide(identity::kProductName); }

Status set_value(const wchar_t* key, DWORD type, const void* data, DWORD size) {
  HKEY opened = nullptr;
  // Opens the key if it exists and creates it otherwise, so an account that lacks it is no error.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return error("the start-with-the-system entry cannot be written");
  const LSTATUS set = RegSetValueExW(opened, value_name().c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(opened);
  if (set != ERROR_SUCCESS) return error("the start-with-the-system entry cannot be written");
  return done();
}

Status delete_value(const wchar_t* key) {
  HKEY opened = nullptr;
  const LSTATUS open = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &opened);
  // A missing key, like a missing value below, counts as removed, so disabling twice succeeds.
  if (open == ERROR_FILE_NOT_FOUND) return done();
  if (open != ERROR_SUCCESS) return error("the start-with-the-system entry cannot be removed");
  const LSTATUS removed = RegDeleteValueW(opened, value_name().c_str());
  RegCloseKey(opened);
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
    return error("the start-with-the-system entry cannot be removed");
  return done();
}

}  // namespace

Result<std::filesystem::path> autostart_entry_path() {
  return error("on Windows the start-with-the-system entry is a registry value, not a file");
}

Status enable_autostart(const std::string& executable) {
  // The program alone, with no arguments.
  const std::wstring command = quoted_argument(executable);
  // The size is in bytes and includes the closing null: a command of 10 characters gives (10 + 1)
  // * 2 = 22.
  if (auto set =
          set_value(kRunKey, REG_SZ, command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
      !set)
    return set;
  // The other eleven bytes are zero.
  const BYTE approved[12] = {2};
  return set_value(kApprovedKey, REG_BINARY, approved, sizeof approved);
}

Status disable_autostart() {
  if (auto removed = delete_value(kRunKey); !removed) return removed;
  return delete_value(kApprovedKey);
}

Result<bool> autostart_enabled() {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
  // With no buffers passed, this asks only whether the value exists.
  const LSTATUS found = RegQueryValueExW(opened, value_name().c_str(), nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(opened);
  return found == ERROR_SUCCESS;
}

}  // namespace veltrane
