#pragma once
// What a command declares where it is registered, besides its body: the lane
// it runs on and whether the pages may call it.
#include <cstddef>
#include <string>
#include <utility>

namespace veltrane {

// The serial lanes commands run on: one per subsystem, so that a long index,
// download or open dialog never holds up an unrelated command. Within a lane
// commands run one at a time in arrival order, which the pages rely on.
enum class Lane : std::size_t { wallet, storage, node, updater, dialogs, books, shell };
inline constexpr std::size_t kLaneCount = 7;

// Whether a page may call the command. The application's own commands are
// the pages' to call; a service component's command is granted to them, or
// kept for the host's own code (a page's call is refused as "not allowed").
enum class PageAccess { granted, host_only };

struct CommandTraits {
  Lane lane = Lane::shell;
  PageAccess access = PageAccess::granted;
};

// A command's name with its traits, as registration declares it:
//   {"storage_allocate", Lane::storage}
//   {plugin_command("dialog", "open"), Lane::dialogs, PageAccess::host_only}
struct Command {
  Command(const char* command_name, Lane lane = Lane::shell, PageAccess access = PageAccess::granted)
      : name(command_name), traits{lane, access} {}
  Command(std::string command_name, Lane lane = Lane::shell, PageAccess access = PageAccess::granted)
      : name(std::move(command_name)), traits{lane, access} {}

  std::string name;
  CommandTraits traits;
};

}  // namespace veltrane
