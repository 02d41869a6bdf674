#include "storage/storage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "core/text.h"
#include "core/time_text.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "storage/folder_usage.h"
#include "storage/index_cache.h"
#include "storage/storage_errors.h"

namespace veltrane {
namespace {

constexpr const char* kRecordFile = "allocation.json";
// The last index's stamps and digests, beside the allocation record.
constexpr const char* kIndexCacheFile = "storage_index.cache";
constexpr const char* kDefaultFolder = "storage";

bool path_given(const std::optional<std::string>& path) { return path && !is_blank(*path); }

bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

Status create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return error(storage_errors::kDirCreateFail);
  return done();
}

std::optional<std::uint64_t> free_bytes_of(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto space = std::filesystem::space(folder, ec);
  if (ec || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return static_cast<std::uint64_t>(space.available);
}

Result<StorageStatus> status_of(const std::filesystem::path& folder, std::uint64_t capacity_gb) {
  auto usage = folder_usage(folder);
  if (!usage) return std::move(usage).take_error();
  return StorageStatus{utf8_lossy(text_of_path(folder)), capacity_gb, usage->bytes_used, usage->file_count,
                       free_bytes_of(folder)};
}

// A capacity the folder's disk cannot give is refused, naming what it can:
// the network would otherwise count space this node does not have. What
// the folder holds already counts as given.
Status fits_on_disk(const std::filesystem::path& folder, std::uint64_t capacity_gb) {
  const auto free = free_bytes_of(folder);
  if (!free) return done();  // cannot be told: as before, recorded as asked
  const std::uint64_t wanted = capacity_gb > UINT64_MAX / kBytesPerGb ? UINT64_MAX : capacity_gb * kBytesPerGb;
  if (wanted <= *free) return done();
  auto usage = folder_usage(folder);
  if (!usage) return std::move(usage).take_error();
  const std::uint64_t room = *free + usage->bytes_used;
  if (wanted <= room) return done();
  return error(storage_errors::kNotEnoughSpacePrefix + std::to_string(room / kBytesPerGb));
}

}  // namespace

Result<std::filesystem::path> resolve_storage_folder() {
  auto data = per_user_data_folder();
  if (!data) return error(storage_errors::kDirError);
  const auto fallback = *data / kDefaultFolder;
  const auto record_path = *data / kRecordFile;
  if (!present(record_path)) return fallback;
  auto text = read_record_file(record_path);
  if (!text) return fallback;
  auto meta = storage_meta_from_json(*text);
  if (!meta || !path_given(meta->storage_path)) return fallback;
  return path_of_text(*meta->storage_path);
}

Result<StorageMeta> read_allocation_record() {
  auto data = per_user_data_folder();
  if (!data) return error(storage_errors::kDirError);
  const auto record_path = *data / kRecordFile;
  if (!present(record_path)) return StorageMeta{0, rfc3339_utc(std::chrono::system_clock::now()), std::nullopt};
  auto text = read_record_file(record_path);
  if (!text) return error(storage_errors::kMetaReadFail);
  return storage_meta_from_json(*text);
}

Result<StorageStatus> storage_allocate(std::uint64_t capacity_gb, const std::optional<std::string>& path) {
  if (capacity_gb == 0) return error(storage_errors::kInvalidStorageSize);
  std::filesystem::path target;
  std::optional<std::string> recorded;
  if (path_given(path)) {
    // A NUL would cut the folder's name short: the folder made would not be
    // the one recorded.
    if (path->find('\0') != std::string::npos) return error(storage_errors::kDirCreateFail);
    // Recorded as the absolute folder actually used, never relative to
    // whatever the working folder happened to be.
    std::error_code ec;
    target = std::filesystem::absolute(path_of_text(*path), ec);
    if (ec) return error(storage_errors::kDirCreateFail);
    recorded = text_of_path(target);
  } else {
    auto resolved = resolve_storage_folder();
    if (!resolved) return std::move(resolved).take_error();
    target = *resolved;
  }
  if (auto made = create_folder(target); !made) return std::move(made).take_error();
  if (auto fits = fits_on_disk(target, capacity_gb); !fits) return std::move(fits).take_error();
  const std::string allocated_at = rfc3339_utc(std::chrono::system_clock::now());
  auto data = per_user_data_folder();
  if (!data) return error(storage_errors::kDirError);
  const StorageMeta meta{capacity_gb, allocated_at, recorded};
  auto text = storage_meta_to_json(meta);
  if (!text) return std::move(text).take_error();
  // The data folder may not exist yet (no wallet saved): make it, so that the
  // allocation can be recorded.
  std::error_code ec;
  std::filesystem::create_directories(*data, ec);
  if (ec || !write_file_atomically(*data / kRecordFile, *text)) return error(storage_errors::kMetaWriteFail);
  return status_of(target, capacity_gb);
}

Result<StorageStatus> storage_status() {
  auto folder = resolve_storage_folder();
  if (!folder) return std::move(folder).take_error();
  if (auto made = create_folder(*folder); !made) return std::move(made).take_error();
  auto meta = read_allocation_record();
  if (!meta) return std::move(meta).take_error();
  return status_of(*folder, meta->capacity_gb);
}

// Only what changed since the last index is read again; the answer is the
// same as a full index's. A cache that cannot be written costs the next
// index its shortcut, nothing else.
Result<std::vector<IndexedFile>> storage_index_files(WorkerPool& hashers) {
  auto folder = resolve_storage_folder();
  if (!folder) return std::move(folder).take_error();
  if (auto made = create_folder(*folder); !made) return std::move(made).take_error();
  auto data = per_user_data_folder();
  if (!data) return index_folder(*folder, hashers);
  const auto cache_file = *data / kIndexCacheFile;
  IndexCache next;
  auto files = [&] {
    // The last cache, mapped from its file, is let go before that file is
    // replaced: some systems replace no file that is mapped.
    const IndexCache previous = read_index_cache(cache_file, folder->string());
    return index_folder(*folder, hashers, 0, &previous, &next);
  }();
  // Nothing changed: the cache stands as it is (its older start only makes
  // the next index more careful).
  if (files && !next.unchanged) {
    std::error_code ec;
    std::filesystem::create_directories(*data, ec);
    if (auto written = write_index_cache(cache_file, next); !written)
      std::fprintf(stderr, "The storage index cache was not written: %s\n", written.error().c_str());
  }
  return files;
}

Status open_storage_folder(SystemOpener& opener, const std::string& path) {
  if (is_blank(path)) return error(storage_errors::kStoragePathRequired);
  if (!opener.open_folder(path)) return error(storage_errors::kOpenStorageFolderFail);
  return done();
}

Result<std::string> pick_storage_folder(FolderPicker& picker) {
  if (!picker.has_window()) return error(storage_errors::kNoNativeDialog);
  auto chosen = picker.pick_folder();
  if (!chosen) return error(storage_errors::kDialogCancelled);
  if (!is_valid_utf8(*chosen)) return error(storage_errors::kFolderNameNotUtf8);
  return *chosen;
}

}  // namespace veltrane
