/*
 * Scans the text once for depth and NUL bytes, then parses it without exceptions, so a refused
 * shape and a syntax error reach the caller alike as a discarded value.
 */
#include "core/json_parse.h"

namespace veltrane {

bool json_shape_acceptable(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (c == '\0') return false;  // the parser would take it for the end of the input
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}':
        // A stray closer must not wrap the unsigned depth below zero; the parser rejects such text
        // afterwards.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

Json parse_json(std::string_view text, const Json::parser_callback_t& watch) {
  if (!json_shape_acceptable(text)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), watch, false);
}

}  // namespace veltrane
