#pragma once
// The storage command bodies: allocation, status, index, opening and picking
// the storage folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/worker_pool.h"
#include "ports/folder_picker.h"
#include "ports/system_opener.h"
#include "storage/file_index.h"
#include "storage/storage_meta.h"

namespace veltrane {

struct StorageStatus {
  std::string path;  // display form
  std::uint64_t capacity_gb = 0;
  std::uint64_t bytes_used = 0;
  std::uint64_t file_count = 0;
  // What the folder's disk still has for this account; none when it cannot be told.
  std::optional<std::uint64_t> free_bytes;
};

// The capacity's unit, as the pages show sizes (1024-based).
inline constexpr std::uint64_t kBytesPerGb = 1ull << 30;

// The folder in use: the recorded one, or "storage" in the data folder.
Result<std::filesystem::path> resolve_storage_folder();
// The record, or capacity 0 and the current time when there is none.
Result<StorageMeta> read_allocation_record();

Result<StorageStatus> storage_allocate(std::uint64_t capacity_gb, const std::optional<std::string>& path);
Result<StorageStatus> storage_status();
// Hashes on the threads of `hashers`, kept for the life of the program.
Result<std::vector<IndexedFile>> storage_index_files(WorkerPool& hashers);
Status open_storage_folder(SystemOpener& opener, const std::string& path);
Result<std::string> pick_storage_folder(FolderPicker& picker);

}  // namespace veltrane
