#include "config/permissions.h"

#include <algorithm>
#include <array>

namespace veltrane {
namespace {

struct Grant {
  std::string_view component;
  std::string_view command;
};

// The shell core's default set, as the window's configuration grants it:
// application queries and listeners, events, images, menus, paths, resources,
// trays, webview queries and the maximize toggle; nothing that moves, resizes,
// shows, hides or closes a window.
//
// Only "app" version, name and identifier are commands of this host (its app
// component). The other grants name facets of a fuller window shell that this
// host does not offer the pages; they stand so that the permission set stays
// what the configuration says: a page that calls one passes the check and is
// told that the facet is not available in this build, and a facet added later
// is already granted exactly as configured. Nothing outside this list is.
constexpr auto kShellCoreGrants = std::to_array<Grant>({
    {"app", "version"},
    {"app", "name"},
    {"app", "identifier"},
    {"app", "register_listener"},
    {"app", "remove_listener"},
    {"event", "emit"},
    {"event", "emit_to"},
    {"event", "listen"},
    {"event", "unlisten"},
    {"image", "new"},
    {"image", "from_bytes"},
    {"image", "from_path"},
    {"image", "rgba"},
    {"image", "size"},
    {"menu", "new"},
    {"menu", "append"},
    {"menu", "prepend"},
    {"menu", "insert"},
    {"menu", "remove"},
    {"menu", "items"},
    {"menu", "get"},
    {"menu", "popup"},
    {"menu", "text"},
    {"menu", "set_text"},
    {"menu", "is_enabled"},
    {"menu", "set_enabled"},
    {"menu", "is_checked"},
    {"menu", "set_checked"},
    {"path", "resolve_directory"},
    {"path", "resolve"},
    {"path", "normalize"},
    {"path", "join"},
    {"path", "dirname"},
    {"path", "extname"},
    {"path", "basename"},
    {"path", "is_absolute"},
    {"resource", "close"},
    {"tray", "new"},
    {"tray", "get_by_id"},
    {"tray", "remove_by_id"},
    {"tray", "set_icon"},
    {"tray", "set_menu"},
    {"tray", "set_tooltip"},
    {"tray", "set_title"},
    {"tray", "set_visible"},
    {"webview", "get_all_webviews"},
    {"webview", "webview_position"},
    {"webview", "webview_size"},
    {"webview", "internal_toggle_devtools"},
    {"window", "get_all_windows"},
    {"window", "scale_factor"},
    {"window", "inner_position"},
    {"window", "outer_position"},
    {"window", "inner_size"},
    {"window", "outer_size"},
    {"window", "is_fullscreen"},
    {"window", "is_minimized"},
    {"window", "is_maximized"},
    {"window", "is_focused"},
    {"window", "is_decorated"},
    {"window", "is_resizable"},
    {"window", "is_maximizable"},
    {"window", "is_minimizable"},
    {"window", "is_closable"},
    {"window", "is_visible"},
    {"window", "title"},
    {"window", "current_monitor"},
    {"window", "primary_monitor"},
    {"window", "available_monitors"},
    {"window", "cursor_position"},
    {"window", "theme"},
    {"window", "internal_toggle_maximize"},
});

}  // namespace

bool shell_core_grants(std::string_view component, std::string_view command) {
  return std::any_of(kShellCoreGrants.begin(), kShellCoreGrants.end(),
                     [&](const Grant& g) { return g.component == component && g.command == command; });
}

}  // namespace veltrane
