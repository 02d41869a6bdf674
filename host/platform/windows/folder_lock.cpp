#include "platform/folder_lock.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace veltrane {

// A lock file in the folder, opened with no sharing: a second program cannot
// open it while this one lives, and the system closes it when this one ends,
// however it ends.
Result<FolderLock> FolderLock::take(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto lock_file = folder / L".lock";
  const HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
  const std::string shown = utf8(folder.wstring());
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if (why == ERROR_SHARING_VIOLATION)
      return error("another Veltrane Node program is using the data folder " + shown + " (stop it first)");
    return error("cannot lock the data folder " + shown + ": " + system_error_text(why));
  }
  return FolderLock(reinterpret_cast<std::intptr_t>(h));
}

FolderLock::~FolderLock() {
  if (held_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(held_));
}

}  // namespace veltrane
