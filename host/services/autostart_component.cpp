/*
 * Registers three host-only commands that turn the start with the system on or off and ask for its
 * state, handing back what the platform code answers.
 */
#include "services/autostart_component.h"

#include "core/command.h"
#include "platform/autostart.h"

namespace veltrane {

void add_autostart_commands(Router& router, std::string executable) {
  // The handler outlives this call, so it keeps its own copy of the path.
  command(router, {plugin_command("autostart", "enable"), Lane::shell, PageAccess::host_only},
          [executable] { return enable_autostart(executable); });
  command(router, {plugin_command("autostart", "disable"), Lane::shell, PageAccess::host_only},
          [] { return disable_autostart(); });
  command(router, {plugin_command("autostart", "is_enabled"), Lane::shell, PageAccess::host_only},
          [] { return autostart_enabled(); });
}

}  // namespace veltrane
