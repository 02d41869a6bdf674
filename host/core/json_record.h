#pragma once
// Reading a stored record leniently, but refusing a repeated key, which the
// JSON parser would otherwise silently merge.
#include <initializer_list>
#include <optional>
#include <string_view>

#include "core/json.h"

namespace veltrane {

// The parsed document, or nothing when the text is not JSON or one of `keys`
// appears twice in the outermost object.
std::optional<Json> parse_record(std::string_view text, std::initializer_list<std::string_view> keys);

}  // namespace veltrane
