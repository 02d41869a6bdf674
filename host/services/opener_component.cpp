/*
 * Registers the commands that hand links and paths to the system opener. Each handler checks its
 * arguments before the opener is called, and the opener's own failure goes back to the caller as
 * it is. The opener is held by reference and must outlive the router's use of the handlers.
 */
#include "services/opener_component.h"

#include <cctype>
#include <string>

#include "core/command.h"

namespace veltrane {
namespace {

// A page naming the program to run would be running programs of its choosing.
constexpr const char* kChosenProgram = "opening with a chosen program is not allowed";

}  // namespace

bool url_may_be_opened(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  // The cast matters: tolower is undefined for negative values, which a plain char can hold.
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void add_opener_commands(Router& router, SystemOpener& opener) {
  command(
      router, plugin_command("opener", "open_url"),
      [&opener](const std::string& url, const std::optional<std::string>& with) -> Status {
        // The mere presence of "with" is refused, even an empty string.
        if (with) return error(kChosenProgram);
        if (!url_may_be_opened(url)) return error("only http, https, mailto and tel links can be opened");
        return opener.open_url(url);
      },
      str("url"), opt_str("with"));
  command(
      router, plugin_command("opener", "reveal_item_in_dir"),
      [&opener](const std::vector<std::string>& paths) -> Status {
        if (paths.empty()) return error("\"paths\" must be a list of paths");
        // Stops at the first failure; items shown before it stay shown.
        for (const auto& path : paths)
          if (auto shown = opener.reveal_item(path); !shown) return shown;
        return done();
      },
      str_list("paths"));
  // Host-only, unlike the two commands above: a path has no scheme to check it by.
  command(
      router, {plugin_command("opener", "open_path"), Lane::shell, PageAccess::host_only},
      [&opener](const std::string& path, const std::optional<std::string>& with) -> Status {
        if (with) return error(kChosenProgram);
        return opener.open_folder(path);
      },
      str("path"), opt_str("with"));
}

}  // namespace veltrane
