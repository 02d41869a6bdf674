/*
 * Routes two commands to the ProcessControl, which is captured by reference and so must outlive
 * the router's use of them; a missing exit code becomes 0.
 */
#include "services/process_component.h"

#include "core/command.h"

namespace veltrane {

void add_process_commands(Router& router, ProcessControl& process) {
  command(
      router, plugin_command("process", "exit"),
      [&process](std::optional<std::int32_t> code) { process.exit(code.value_or(0)); }, opt_i32("code"));
  command(router, plugin_command("process", "restart"), [&process] { return process.restart(); });
}

}  // namespace veltrane
