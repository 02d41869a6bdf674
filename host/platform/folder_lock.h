#pragma once
// An exclusive hold on a folder for the life of one program: two programs
// working in the same data folder would overwrite each other's keystore and
// records. The hold is the system's (flock on Linux, a lock file opened
// without sharing on Windows), so it ends with the program, however it ends.
#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace veltrane {

class FolderLock {
 public:
  // Makes the folder when it is missing; fails when another program holds it.
  static Result<FolderLock> take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept : held_(other.held_) { other.held_ = kNone; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit FolderLock(std::intptr_t held) : held_(held) {}
  std::intptr_t held_;  // the system's descriptor or handle that holds the lock
};

}  // namespace veltrane
