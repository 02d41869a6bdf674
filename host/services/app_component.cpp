/*
 * Registers three queries without arguments, each answering with a fresh string made from one of
 * the program's identity constants.
 */
#include "services/app_component.h"

#include "config/identity.h"
#include "core/command.h"

namespace veltrane {

void add_app_commands(Router& router) {
  command(router, plugin_command("app", "version"), [] { return std::string(identity::kVersion); });
  command(router, plugin_command("app", "name"), [] { return std::string(identity::kProductName); });
  command(router, plugin_command("app", "identifier"), [] { return std::string(identity::kIdentifier); });
}

}  // namespace veltrane
