#pragma once
// How much a folder holds: bytes and files below it, links not followed.
#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace veltrane {

struct FolderUsage {
  std::uint64_t bytes_used = 0;
  std::uint64_t file_count = 0;
};

// Every entry that is not a real directory counts as a file with its listed
// length (symbolic links included). A folder whose metadata cannot be obtained
// holds nothing. Fails with "READ_DIR_FAIL" or "METADATA_FAIL".
Result<FolderUsage> folder_usage(const std::filesystem::path& folder);

}  // namespace veltrane
