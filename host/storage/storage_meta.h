#pragma once
// The allocation record "allocation.json".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace veltrane {

struct StorageMeta {
  std::uint64_t capacity_gb = 0;
  std::string allocated_at;                 // RFC 3339, "+00:00"
  std::optional<std::string> storage_path;  // as the participant gave it
};

// Pretty form: one key per line, two-space indent, no newline at the end.
Result<std::string> storage_meta_to_json(const StorageMeta& meta);
// Any key order, unknown keys ignored, "storage_path" optional, no repeated
// keys; or [capacity_gb, allocated_at, storage_path]. "STORAGE_META_PARSE_FAIL".
Result<StorageMeta> storage_meta_from_json(std::string_view text);

}  // namespace veltrane
