#pragma once
// The serial lanes commands run on: one per subsystem, so that a long index,
// download or open dialog never holds up an unrelated command. Within a lane
// commands run one at a time in arrival order, which the pages rely on.
#include <cstddef>
#include <string_view>

namespace veltrane {

enum class Lane : std::size_t { wallet, storage, node, updater, dialogs, shell };
inline constexpr std::size_t kLaneCount = 6;

// The lane of a page command, by its name.
Lane lane_of(std::string_view command);

}  // namespace veltrane
