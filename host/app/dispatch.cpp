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

PluginName split_plugin_name(std::string_view name) {
  const std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {rest, {}};
  return {rest.substr(0, bar), rest.substr(bar + 1)};
}

Result<Json> dispatch_checked(const Router& router, std::string_view name, const Json& args) {
  if (name.starts_with(kPluginPrefix)) {
    const PluginName plugin = split_plugin_name(name);
    if (!page_may_call(plugin.component, plugin.command))
      return error("Command " + std::string(name) + " not allowed by ACL");
    if (!router.has_prefix(std::string(kPluginPrefix) + std::string(plugin.component) + "|"))
      return error("the " + std::string(plugin.component) + " component is not available in this build");
  }
  if (auto outcome = router.dispatch(name, args)) return std::move(*outcome);
  return error("Command " + std::string(name) + " not found");
}

}  // namespace

Result<Json> dispatch_page_command(const Router& router, std::string_view name, const Json& args) {
  // A body that throws (a library's surprise, an allocation failure) rejects
  // its command; it never ends the host.
  try {
    return dispatch_checked(router, name, args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veltrane: the command %.*s failed: %s\n", static_cast<int>(name.size()), name.data(), e.what());
    return error("the command " + std::string(name) + " failed unexpectedly: " + e.what());
  } catch (...) {
    std::fprintf(stderr, "veltrane: the command %.*s failed\n", static_cast<int>(name.size()), name.data());
    return error("the command " + std::string(name) + " failed unexpectedly");
  }
}

}  // namespace veltrane
