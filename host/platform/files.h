#pragma once
// Reading and replacing whole files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrane {

// The whole content of a file; fails with a short description (absent,
// unreadable, a folder).
Result<std::string> read_whole_file(const std::filesystem::path& path);

// A small record file (a keystore, the allocation record, settings): only a
// regular file of at most max_bytes is read, so a named pipe cannot block the
// reader and a device cannot feed it without end.
inline constexpr std::size_t kRecordFileLimit = 1 << 20;
Result<std::string> read_record_file(const std::filesystem::path& path, std::size_t max_bytes = kRecordFileLimit);

// Replaces a file so that a crash, a full disk or a failed write never leaves
// it half written: a temporary file in the same folder, flushed to disk, then
// renamed over the old one. Fails with a short description; the old file, if
// any, is left as it was.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Removes the temporary files that write_file_atomically leaves behind when
// the process is killed mid-write (".{name}.XXXXXX" in folder, for each of
// names). Should another process be saving at that moment, its rename fails
// and its save reports the failure: the file it replaces stays intact.
// Answers how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::initializer_list<std::string_view> names);

// Whether this program may make files in `folder`.
bool can_write_in(const std::filesystem::path& folder);

// A file written piece by piece (a download), readable by this account only.
// Made anew: an existing file is replaced, a link in its place is not followed.
class NewFile {
 public:
  static Result<NewFile> create_private(const std::filesystem::path& path);
  NewFile(NewFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  NewFile& operator=(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  ~NewFile();
  bool write(const char* data, std::size_t size);
  // Closes the file; fails when what was written did not reach it.
  Status close();

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit NewFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace veltrane
