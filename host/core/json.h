#pragma once
// The host's JSON type: objects keep their keys in insertion order, because
// several answers and files have a fixed key order.
#include <nlohmann/json.hpp>

namespace veltrane {

using Json = nlohmann::ordered_json;

}  // namespace veltrane
