#include "platform/folder_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/handle_info.h"
#include "platform/windows/long_path.h"
#include "platform/windows/wide.h"

namespace veltrane {
namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Others may go on reading, writing, renaming or deleting the file meanwhile,
// as on other systems. A link is opened as itself (and refused by its kind).
ReadableFile open_path(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return file == INVALID_HANDLE_VALUE ? ReadableFile() : ReadableFile(reinterpret_cast<std::intptr_t>(file));
}

}  // namespace

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) CloseHandle(handle_of(handle_));
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (is_open()) CloseHandle(handle_of(handle_));
}

std::int64_t ReadableFile::read(void* into, std::size_t size) {
  DWORD n = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!ReadFile(handle_of(handle_), into, chunk, &n, nullptr)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return n;
}

std::optional<FileInfo> ReadableFile::info() const { return info_of_handle(handle_of(handle_)); }

// The system reads ahead on its own for a file read from start to end.
void ReadableFile::expect_sequential_reading() {}

ReadableFile open_for_reading(const std::filesystem::path& path) { return open_path(long_path(path)); }

FolderFiles::~FolderFiles() = default;

// By the whole path: Windows opens no file relative to an open folder through
// its documented API.
ReadableFile FolderFiles::open(const std::string& folder, const std::string& name) {
  std::filesystem::path path(wide(root_));
  if (!folder.empty()) path /= std::filesystem::path(wide(folder));
  path /= std::filesystem::path(wide(name));
  return open_path(long_path(path));
}

}  // namespace veltrane
