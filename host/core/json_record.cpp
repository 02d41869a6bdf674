/*
 * Parses a record while a callback notes the listed keys, since the finished document no longer
 * shows that one came twice.
 */
#include "core/json_record.h"

#include "core/json_parse.h"

#include <set>
#include <string>

namespace veltrane {

std::optional<Json> parse_record(std::string_view text, std::initializer_list<std::string_view> keys) {
  std::set<std::string, std::less<>> seen;
  bool repeated = false;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Depth 1 means the outermost object, so {"a":{"a":1}} counts as no repeat.
    if (event == Json::parse_event_t::key && depth == 1) {
      const auto& key = parsed.get_ref<const std::string&>();
      for (std::string_view k : keys)
        if (key == k && !seen.insert(key).second) repeated = true;
    }
    return true;
  };
  Json doc = parse_json(text, watch);
  if (doc.is_discarded() || repeated) return std::nullopt;
  return doc;
}

}  // namespace veltrane
