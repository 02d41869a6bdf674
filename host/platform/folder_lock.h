#pragma once
// An exclusive hold on a folder for the life of one program: two programs
// working in the same data folder would overwrite each other's keystore and
// records. The hold is the kernel's (flock), so it ends with the program,
// however the program ends.
#include <filesystem>

#include "core/result.h"

namespace veltrane {

class FolderLock {
 public:
  // Makes the folder when it is missing; fails when another program holds it.
  static Result<FolderLock> take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace veltrane
