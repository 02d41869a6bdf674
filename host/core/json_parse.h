#pragma once
// Parsing JSON that comes from outside (a page, a file, the network): the
// whole text must be one JSON value, nested at most kMaxJsonDepth deep.
// Anything else is refused before the parser builds a document, so hostile
// input can neither exhaust the stack nor hide data behind a NUL byte.
#include <cstddef>
#include <string_view>

#include "core/json.h"

namespace veltrane {

inline constexpr std::size_t kMaxJsonDepth = 256;

// Whether the text holds no NUL byte and no array or object nested deeper
// than max_depth (strings are skipped; the text need not be valid JSON).
bool json_shape_acceptable(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The document, or a discarded value (is_discarded()) for anything refused.
Json parse_json(std::string_view text, const Json::parser_callback_t& watch = nullptr);

}  // namespace veltrane
