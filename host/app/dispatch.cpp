#include "app/dispatch.h"

#include <string>

#include "config/permissions.h"

namespace veltrane {
namespace {
constexpr std::string_view kPluginPrefix = "plugin:";

Error not_found(std::string_view name) { return error("Command " + std::string(name) + " not found"); }
}  // namespace

Result<Json> Dispatcher::dispatch(std::string_view name, const Json& args) const {
  if (name.substr(0, kPluginPrefix.size()) == kPluginPrefix) return dispatch_plugin(name, args);
  if (auto outcome = router_.dispatch(name, args)) return std::move(*outcome);
  return not_found(name);
}

Result<Json> Dispatcher::dispatch_plugin(std::string_view name, const Json& args) const {
  const std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  const std::string_view component = bar == std::string_view::npos ? rest : rest.substr(0, bar);
  const std::string_view command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  if (!page_may_call(component, command)) return error("Command " + std::string(name) + " not allowed by ACL");
  for (Component* c : components_) {
    if (c->name() != component) continue;
    if (auto outcome = c->invoke(command, args)) return std::move(*outcome);
    return not_found(name);
  }
  return error("the " + std::string(component) + " component is not available in this build");
}

}  // namespace veltrane
