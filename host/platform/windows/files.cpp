/*
 * Reads and writes files through Win32 handles. Both readers share one bounded loop, and both
 * kinds of writing share one that continues after partial writes. Replacing a file goes through a
 * temporary beside it: written, flushed, closed, then moved over the target, so a failure before
 * the move leaves the old content untouched.
 */
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <random>

#include "platform/windows/wide.h"

namespace veltrane {
namespace {

// An open file handle, closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  // A copy would close the same handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool close() {
    const bool ok = CloseHandle(h_) != 0;
    // Marked invalid even if closing failed, so the destructor does not close it again.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

HANDLE open_for_reading(const std::filesystem::path& path) {
  // Full sharing lets others write, rename or delete the file while it is being read.
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Result<std::string> read_to_end(HANDLE h, std::size_t max_bytes) {
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) return error(system_error_text(GetLastError()));
    if (n == 0) break;
    // Checked before appending, so the result never exceeds the limit. With a limit of 100000,
    // reads of 65536 and 34464 bytes pass; one byte more is an error.
    if (out.size() + n > max_bytes) return error("larger than " + std::to_string(max_bytes) + " bytes");
    out.append(buf, n);
  }
  return out;
}

bool write_all(HANDLE h, std::string_view content) {
  while (!content.empty()) {
    // WriteFile takes a 32-bit length, so larger content goes in pieces of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    DWORD n = 0;
    // A write of zero bytes counts as failure, or the loop might never end.
    if (!WriteFile(h, content.data(), chunk, &n, nullptr) || n == 0) return false;
    content.remove_prefix(n);
  }
  return true;
}

// ".{name}.XXXXXX" beside the file, as on every system.
std::wstring temporary_name(const std::filesystem::path& path) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::wstring suffix;
  // The array's size includes its closing null, so 63 - 1 = 62 letters are drawn from. The length
  // of six is what remove_stale_temporaries looks for.
  for (int i = 0; i < 6; ++i) suffix += static_cast<wchar_t>(letters[random() % (sizeof letters - 1)]);
  return L"." + path.filename().wstring() + L"." + suffix;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  Handle h(open_for_reading(path));
  if (!h.valid()) return error(system_error_text(GetLastError()));
  return read_to_end(h.get(), std::string().max_size());
}

Result<std::string> read_record_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Handle h(open_for_reading(path));
  if (!h.valid()) return error(system_error_text(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  // Asked of the open handle, not the path, so the file checked is the one read.
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return error("not a regular file");
  return read_to_end(h.get(), max_bytes);
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  // The temporary lies in the target's own folder, keeping the move on one volume. A bare file
  // name has no parent, hence ".".
  const auto folder = path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();
  std::filesystem::path tmp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
    tmp = folder / temporary_name(path);
    // CREATE_NEW never opens an existing file; only a name clash leads to another try.
    created = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (created == INVALID_HANDLE_VALUE)
    return error("cannot create a temporary file: " + system_error_text(GetLastError()));
  Handle h(created);
  const bool ok = write_all(h.get(), content) && FlushFileBuffers(h.get());
  // Kept now, because closing the handle may change the last error.
  const DWORD saved = GetLastError();
  // Closing comes first in the test so that it happens even after a failed write: the file is open
  // without sharing, and could be neither deleted nor moved until then.
  if (!h.close() || !ok) {
    DeleteFileW(tmp.c_str());
    return error("cannot write the temporary file: " + system_error_text(ok ? GetLastError() : saved));
  }
  // Replaced in one step, and on disk before this returns.
  if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Read before DeleteFileW, which may overwrite it.
    const DWORD why = GetLastError();
    DeleteFileW(tmp.c_str());
    return error("cannot replace the file: " + system_error_text(why));
  }
  return done();
}

}  // namespace veltrane

namespace veltrane {

// Tried, not worked out from access lists: a file made there and gone at once.
bool can_write_in(const std::filesystem::path& folder) {
  const auto probe = folder / temporary_name(folder / L"write-check");
  // Delete-on-close makes the system remove the probe when its handle is closed.
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// A file under the account's own folders is already the account's alone; the
// file is opened as itself, a link in its place not followed.
Result<NewFile> NewFile::create_private(const std::filesystem::path& path) {
  // CREATE_ALWAYS empties a file already there; with no sharing, nobody else can open it during
  // the writing.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return error(system_error_text(GetLastError()));
  return NewFile(reinterpret_cast<std::intptr_t>(h));
}

NewFile::~NewFile() {
  if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool NewFile::write(const char* data, std::size_t size) {
  return write_all(reinterpret_cast<HANDLE>(handle_), {data, size});
}

Status NewFile::close() {
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Cleared before closing, so the destructor does not close it again even if this fails.
  handle_ = kNone;
  if (!CloseHandle(h)) return error(system_error_text(GetLastError()));
  return done();
}

}  // namespace veltrane
