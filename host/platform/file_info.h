#pragma once
// What the system says about a file, in the same terms on every system: its
// kind, size, times and identity (inode and device on Linux; file index and
// volume serial number on Windows).
#include <cstdint>

namespace veltrane {

enum class FileKind { regular, folder, link, other };

struct FileInfo {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // since 1970, UTC
  std::int64_t changed_ns = 0;   // the metadata's last change (Linux) or the last write (Windows)
  std::uint64_t file_id = 0;
  std::uint64_t volume = 0;
};

// Whole seconds since 1970 of a time in nanoseconds, rounded down.
inline std::int64_t whole_seconds(std::int64_t ns) {
  return ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
}

}  // namespace veltrane
