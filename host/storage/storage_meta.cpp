/*
 * Writes the allocation record as JSON text and reads it back. Reading collects pointers to the
 * three values from either an object or a three-element array, then checks their types in one
 * place before copying them out. A failed dump and a refused record come back as error results
 * with different texts.
 */
#include "storage/storage_meta.h"

#include "core/json_record.h"
#include "storage/storage_errors.h"

namespace veltrane {
Result<std::string> storage_meta_to_json(const StorageMeta& meta) {
  Json o = Json::object();
  o["capacity_gb"] = meta.capacity_gb;
  o["allocated_at"] = meta.allocated_at;
  o["storage_path"] = meta.storage_path ? Json(*meta.storage_path) : Json();
  try {
    // dump throws when a string is not valid UTF-8, which a given path may be.
    return o.dump(2);
  } catch (const Json::exception&) {
    return error(storage_errors::kMetaSerializeFail);
  }
}

Result<StorageMeta> storage_meta_from_json(std::string_view text) {
  const auto parsed = parse_record(text, {"capacity_gb", "allocated_at", "storage_path"});
  if (!parsed) return error(storage_errors::kMetaParseFail);
  const Json& doc = *parsed;

  const Json* capacity = nullptr;
  const Json* allocated = nullptr;
  const Json* path = nullptr;
  if (doc.is_object()) {
    auto find = [&](const char* key) -> const Json* {
      auto it = doc.find(key);
      return it == doc.end() ? nullptr : &*it;
    };
    capacity = find("capacity_gb");
    allocated = find("allocated_at");
    path = find("storage_path");
  } else if (doc.is_array() && doc.size() == 3) {
    capacity = &doc[0];
    allocated = &doc[1];
    path = &doc[2];
  }
  if (!capacity || !allocated) return error(storage_errors::kMetaParseFail);
  // The unsigned test comes first so that 2^63 and above are not read as negative; -1 and 5.0 are
  // refused.
  if (!capacity->is_number_unsigned() && !(capacity->is_number_integer() && capacity->get<std::int64_t>() >= 0))
    return error(storage_errors::kMetaParseFail);
  if (!allocated->is_string()) return error(storage_errors::kMetaParseFail);
  if (path && !path->is_null() && !path->is_string()) return error(storage_errors::kMetaParseFail);

  StorageMeta meta;
  meta.capacity_gb = capacity->get<std::uint64_t>();
  meta.allocated_at = allocated->get<std::string>();
  // A missing key and null both leave storage_path empty.
  if (path && path->is_string()) meta.storage_path = path->get<std::string>();
  return meta;
}

}  // namespace veltrane
