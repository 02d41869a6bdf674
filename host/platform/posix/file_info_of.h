/*
 * Converts a struct stat into a FileInfo, which also carries the inode and device numbers that
 * together identify a file.
 */
#pragma once
// A stat answer in the platform's common terms.
#include <sys/stat.h>

#include "platform/file_info.h"

namespace veltrane {

inline FileInfo file_info_of(const struct stat& st) {
  const auto ns = [](const struct timespec& t) {
    // The seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2,000,000,005.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  FileKind kind = FileKind::other;
  if (S_ISREG(st.st_mode))
    kind = FileKind::regular;
  else if (S_ISDIR(st.st_mode))
    kind = FileKind::folder;
  else if (S_ISLNK(st.st_mode))
    kind = FileKind::link;
  return FileInfo{kind,           static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim),
                  ns(st.st_ctim), static_cast<std::uint64_t>(st.st_ino),  static_cast<std::uint64_t>(st.st_dev)};
}

}  // namespace veltrane
