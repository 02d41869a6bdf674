#pragma once
// The index of the storage folder: one entry per file with its size, SHA-256,
// 1 MiB chunk count and modification time, in the order of the walk.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace veltrane {

class WorkerPool;
struct IndexCache;

struct IndexedFile {
  std::string relative_path;  // "/" between names; invalid UTF-8 as U+FFFD
  std::uint64_t size_bytes = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t chunk_count = 0;
  std::int64_t modified_at = 0;  // whole seconds since 1970; 0 before
};

inline constexpr std::uint64_t kChunkSize = 1048576;
std::uint64_t chunk_count_for(std::uint64_t size_bytes);

// Files named exactly "allocation.json" are left out. Fails with
// "READ_DIR_FAIL", "METADATA_FAIL" or "READ_FILE_FAIL", and nothing partial.
// Files are hashed on `threads` threads (0: one per core) in a stream with a
// fixed buffer each; the order of the answer is the walk's.
Result<std::vector<IndexedFile>> index_folder(const std::filesystem::path& root, unsigned threads = 0);
// The same on the threads of a pool kept by the caller, at most `threads` at once (0: all).
// With `previous`, the cache of the last index of the same folder, a file
// it can vouch for keeps its digest without being read; `next`, when given,
// receives the cache of this index. The answer is the same either way.
Result<std::vector<IndexedFile>> index_folder(const std::filesystem::path& root, WorkerPool& pool, unsigned threads = 0,
                                              const IndexCache* previous = nullptr, IndexCache* next = nullptr);

// SHA-256 of a file's whole content, read in a stream; "READ_FILE_FAIL" for
// anything that cannot be read as a regular file.
Result<std::string> sha256_of_file(const std::string& path);

}  // namespace veltrane
