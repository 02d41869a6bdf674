#include "storage/storage_commands.h"

#include "core/json_result.h"
#include "storage/storage.h"

namespace veltrane {
namespace {

Json status_json(const StorageStatus& s) {
  Json o = Json::object();
  o["path"] = s.path;
  o["capacity_gb"] = s.capacity_gb;
  o["bytes_used"] = s.bytes_used;
  o["file_count"] = s.file_count;
  return o;
}

Result<Json> status_result(Result<StorageStatus> r) {
  if (!r) return std::move(r).take_error();
  return status_json(*r);
}

Json index_json(const std::vector<IndexedFile>& files) {
  Json list = Json::array();
  for (const auto& f : files) {
    Json o = Json::object();
    o["relative_path"] = f.relative_path;
    o["size_bytes"] = f.size_bytes;
    o["sha256"] = f.sha256;
    o["chunk_count"] = f.chunk_count;
    o["modified_at"] = f.modified_at;
    list.push_back(std::move(o));
  }
  return list;
}

}  // namespace

void add_storage_commands(Router& router, SystemOpener& opener, FolderPicker& picker) {
  router.add("storage_allocate", [](const CommandArgs& args) -> Result<Json> {
    auto capacity = args.u64("capacityGb");
    if (!capacity) return std::move(capacity).take_error();
    auto path = args.optional_string("path");
    if (!path) return std::move(path).take_error();
    return status_result(storage_allocate(*capacity, *path));
  });
  router.add("storage_status", [](const CommandArgs&) { return status_result(storage_status()); });
  router.add("storage_index_files", [](const CommandArgs&) -> Result<Json> {
    auto files = storage_index_files();
    if (!files) return std::move(files).take_error();
    return index_json(*files);
  });
  router.add("open_storage_folder", [&opener](const CommandArgs& args) -> Result<Json> {
    auto path = args.string("path");
    if (!path) return std::move(path).take_error();
    return json_result(open_storage_folder(opener, *path));
  });
  router.add("pick_storage_folder", [&picker](const CommandArgs&) -> Result<Json> {
    auto chosen = pick_storage_folder(picker);
    if (!chosen) return std::move(chosen).take_error();
    return Json(*chosen);
  });
}

}  // namespace veltrane
