/*
 * Puts the storage functions on the router as named rows, with a lane and argument readers beside
 * the function to run. The two to_json overloads give the status and index results the JSON keys a
 * caller reads. Only picking a folder sits on the dialogs lane; the other rows share the storage
 * lane.
 */
#include "storage/storage_commands.h"

#include <memory>

#include "core/command.h"
#include "storage/folder_check.h"
#include "storage/storage.h"

namespace veltrane {

void to_json(Json& o, const StorageStatus& s) {
  o = Json::object();
  o["path"] = s.path;
  o["capacity_gb"] = s.capacity_gb;
  o["bytes_used"] = s.bytes_used;
  o["file_count"] = s.file_count;
  // Null means unknown, so a full disk can still report 0.
  o["free_bytes"] = s.free_bytes ? Json(*s.free_bytes) : Json();
}

void to_json(Json& o, const IndexedFile& f) {
  o = Json::object();
  o["relative_path"] = f.relative_path;
  o["size_bytes"] = f.size_bytes;
  o["sha256"] = f.sha256;
  o["chunk_count"] = f.chunk_count;
  o["modified_at"] = f.modified_at;
}

// Both ports are captured by reference and must outlive the router's rows.
void add_storage_commands(Router& router, SystemOpener& opener, FolderPicker& picker) {
  command(router, {"storage_allocate", Lane::storage}, storage_allocate, u64("capacityGb"), opt_str("path"));
  command(router, {"storage_status", Lane::storage}, storage_status);
  // The hashing threads live as long as the command table, started by the first index.
  auto hashers = std::make_shared<WorkerPool>();
  command(router, {"storage_index_files", Lane::storage}, [hashers] { return storage_index_files(*hashers); });
  command(
      router, {"open_storage_folder", Lane::storage},
      [&opener](const std::string& path) { return open_storage_folder(opener, path); }, str("path"));
  command(router, {"pick_storage_folder", Lane::dialogs}, [&picker] { return pick_storage_folder(picker); });
  command(router, {"storage_check_folder", Lane::storage}, check_storage_folder, str("path"));
}

}  // namespace veltrane
