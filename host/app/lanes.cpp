#include "app/lanes.h"

#include <array>
#include <utility>

namespace veltrane {
namespace {

// By exact name first, then by prefix; anything else runs on the shell lane.
constexpr std::array<std::pair<std::string_view, Lane>, 3> kByName{{
    {"sign_transaction", Lane::wallet},
    {"pick_storage_folder", Lane::dialogs},
    {"open_storage_folder", Lane::storage},
}};
constexpr std::array<std::pair<std::string_view, Lane>, 6> kByPrefix{{
    {"wallet_", Lane::wallet},
    {"storage_", Lane::storage},
    {"node_", Lane::node},
    {"get_node_", Lane::node},
    {"plugin:updater|", Lane::updater},
    {"plugin:dialog|", Lane::dialogs},
}};

}  // namespace

Lane lane_of(std::string_view command) {
  for (const auto& [name, lane] : kByName)
    if (command == name) return lane;
  for (const auto& [prefix, lane] : kByPrefix)
    if (command.starts_with(prefix)) return lane;
  return Lane::shell;
}

}  // namespace veltrane
