#pragma once
// What the last index of the storage folder found, kept so that the next
// index hashes only what changed: for each file its digest and the stamp it
// had (size, modification and change times, inode, device). A digest is
// reused only when the stamp is the same and the file was last changed well
// before that index began; any doubt means hashing again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"
#include "platform/file_info.h"

namespace veltrane {

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const FileInfo& info);

// A file as the last index found it. Its path and digest are views into
// text the cache holds (the mapped cache file, or what `keep` copied), valid
// as long as the cache or a copy of it lives.
struct CachedFile {
  std::string_view path;  // raw relative path, "/" between names
  FileStamp stamp;
  std::string_view sha256;  // lower-case hexadecimal
  bool operator==(const CachedFile&) const = default;
  std::string_view digest() const { return sha256; }
};

class IndexCache {
 public:
  std::string root;               // the folder indexed, bytes as the system gives them
  std::int64_t started_ns = 0;    // when that index began (the system clock)
  std::vector<CachedFile> files;  // in the order of that index's walk
  // Set by an index that found the folder exactly as this cache's previous
  // one said (every file reused, none added or gone): `files` is then left
  // empty, and the previous cache stands.
  bool unchanged = false;

  // Adds the file `name` in `folder` ("" for the root), its path and digest
  // copied into text the cache holds.
  void keep(std::string_view folder, std::string_view name, const FileStamp& stamp, std::string_view sha256);
  // Makes `text` live as long as the cache and its copies (views into it are
  // kept in `files`).
  void hold(std::shared_ptr<const void> text) { held_.push_back(std::move(text)); }

  // The digest kept for this file, when it can be trusted, else empty. A file
  // changed less than a second before that index began (or after) is hashed
  // again: its content may have changed within one tick of a coarse clock.
  // Asked in the walk's order, as the index does, each answer is found where
  // the last one left off; asked out of order, by name. Not for two threads.
  std::string_view reusable(std::string_view raw_path, const FileStamp& now) const;
  // The same for the file `name` in `folder` ("" for the root), without
  // joining them.
  std::string_view reusable(std::string_view folder, std::string_view name, const FileStamp& now) const;

 private:
  const CachedFile* find(std::string_view folder, std::string_view name) const;
  std::string_view trusted(const CachedFile* cached, const FileStamp& now) const;
  char* room_for(std::size_t bytes);
  std::vector<std::shared_ptr<const void>> held_;  // what the views in `files` point into
  // The unused end of the last block `keep` wrote into. A copy of the cache
  // shares the blocks but not this room, so the two never write in one place.
  struct Room {
    char* at = nullptr;
    std::size_t size = 0;
    Room() = default;
    Room(const Room&) {}
    Room& operator=(const Room&) { return *this = Room(); }
    Room(Room&& other) noexcept : at(std::exchange(other.at, nullptr)), size(std::exchange(other.size, 0)) {}
    Room& operator=(Room&& other) noexcept {
      at = std::exchange(other.at, nullptr);
      size = std::exchange(other.size, 0);
      return *this;
    }
  };
  Room room_;
  mutable std::size_t cursor_ = 0;
  mutable std::unordered_map<std::string_view, std::size_t> by_path_;  // made at the first lookup out of order
};

// At most this many files are kept; a larger folder is simply hashed in full.
inline constexpr std::size_t kIndexCacheMaxFiles = 2'000'000;

// The cache of the index of `root` kept in `file`; an empty one (reusing
// nothing) when there is none, it belongs to another folder, or anything in
// it is in doubt.
IndexCache read_index_cache(const std::filesystem::path& file, const std::string& root);

// Replaces `file` atomically; a cache above the bound is not written (and the
// old one removed, so that it cannot be used against a newer folder).
Status write_index_cache(const std::filesystem::path& file, const IndexCache& cache);

}  // namespace veltrane
