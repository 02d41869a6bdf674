#pragma once
// Reading the files a walk found: each opened by its folder and name beneath
// the walked root, as the walk gives them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_info.h"

namespace veltrane {

// A file open for reading, closed when it goes.
class ReadableFile {
 public:
  ReadableFile() = default;
  explicit ReadableFile(std::intptr_t handle) : handle_(handle) {}
  ReadableFile(ReadableFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile();

  bool is_open() const { return handle_ != kNone; }
  // Up to `size` bytes into `into`: how many were read, 0 at the end, -1 on a
  // failure.
  std::int64_t read(void* into, std::size_t size);
  // What the system says of the file as opened; none when it cannot say.
  std::optional<FileInfo> info() const;
  // A hint that the file will be read from start to end.
  void expect_sequential_reading();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

// Opens a file by its path. Neither this nor FolderFiles waits on a named
// pipe: what is not a regular file shows in `info()`.
ReadableFile open_for_reading(const std::filesystem::path& path);

// Opens the files of a walk of `root`: the walk lists a folder's files one
// after another, so the folder last used stays open and its files are
// opened by name within it (a path too long for the system is reached one
// folder at a time, links not followed). One per thread.
class FolderFiles {
 public:
  explicit FolderFiles(std::string root) : root_(std::move(root)) {}
  FolderFiles(const FolderFiles&) = delete;
  FolderFiles& operator=(const FolderFiles&) = delete;
  ~FolderFiles();

  // `folder` as the walk gives it ("" for the root, names joined by "/").
  ReadableFile open(const std::string& folder, const std::string& name);

 private:
  std::string root_;
  std::string folder_;
  std::intptr_t dir_ = -1;
};

}  // namespace veltrane
