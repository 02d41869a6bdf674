#include "services/autostart_component.h"

#include "core/command.h"
#include "platform/autostart.h"

namespace veltrane {

void add_autostart_commands(Router& router, std::string executable) {
  command(router, plugin_command("autostart", "enable"), [executable] { return enable_autostart(executable); });
  command(router, plugin_command("autostart", "disable"), [] { return disable_autostart(); });
  command(router, plugin_command("autostart", "is_enabled"), [] { return autostart_enabled(); });
}

}  // namespace veltrane
