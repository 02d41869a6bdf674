/*
 * Runs a page's command by name and turns an exception thrown on the way into an error result. A
 * name enters at dispatch_page_command, which holds the catch, and goes on to dispatch_checked,
 * which settles permission, then whether the component is there, then the router's lookup. Names
 * without the plugin: prefix skip the first two steps.
 */
#include "app/dispatch.h"

#include <cstdio>
#include <exception>
#include <string>

#include "config/permissions.h"

namespace veltrane {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

struct PluginName {
  std::string_view component;
  std::string_view command;
};

// Splits plugin:dialog|open into dialog and open; with no bar the command is empty. The name must
// already begin with the prefix, and both views point into it, so they must not outlive it.
PluginName split_plugin_name(std::string_view name) {
  const std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {rest, {}};
  return {rest.substr(0, bar), rest.substr(bar + 1)};
}

Result<Json> dispatch_checked(const Router& router, std::string_view name, const Json& args) {
  if (name.starts_with(kPluginPrefix)) {
    if (!page_may_call(router, name)) return error("Command " + std::string(name) + " not allowed by ACL");
    const PluginName plugin = split_plugin_name(name);
    // The bar belongs to the prefix asked for, so that plugin:dial| is not satisfied by a
    // component named dialog.
    if (!router.has_prefix(std::string(kPluginPrefix) + std::string(plugin.component) + "|"))
      return error("the " + std::string(plugin.component) + " component is not available in this build");
  }
  if (auto outcome = router.dispatch(name, args)) return std::move(*outcome);
  return error("Command " + std::string(name) + " not found");
}

}  // namespace

bool page_may_call(const Router& router, std::string_view name) {
  if (!name.starts_with(kPluginPrefix)) return true;
  // A component's command says where it is registered whether the pages may
  // call it; the shell core's grants cover the rest.
  if (const auto traits = router.traits(name)) return traits->access == PageAccess::granted;
  // Reached only when the router has no traits for the name: a registered command that is not
  // granted is refused above, whatever the shell core grants.
  const PluginName plugin = split_plugin_name(name);
  return shell_core_grants(plugin.component, plugin.command);
}

Result<Json> dispatch_page_command(const Router& router, std::string_view name, const Json& args) {
  // A body that throws (a library's surprise, an allocation failure) rejects
  // its command; it never ends the host.
  try {
    return dispatch_checked(router, name, args);
  } catch (const std::exception& e) {
    // A string_view need not end in a null character, so its length goes with it.
    std::fprintf(stderr, "veltrane: the command %.*s failed: %s\n", static_cast<int>(name.size()), name.data(),
                 e.what());
    return error("the command " + std::string(name) + " failed unexpectedly: " + e.what());
  } catch (...) {
    std::fprintf(stderr, "veltrane: the command %.*s failed\n", static_cast<int>(name.size()), name.data());
    return error("the command " + std::string(name) + " failed unexpectedly");
  }
}

}  // namespace veltrane
