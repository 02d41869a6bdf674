/*
 * Keeps commands in a sorted map, searched by string_view without building a string, and runs a
 * handler on the thread that calls dispatch, whatever its lane says.
 */
#include "core/router.h"

namespace veltrane {

void Router::add(Command command, CommandHandler handler) {
  // Adding a name again replaces its traits and handler.
  table_.insert_or_assign(std::move(command.name), Entry{command.traits, std::move(handler)});
}

bool Router::has(std::string_view name) const { return table_.find(name) != table_.end(); }

std::optional<CommandTraits> Router::traits(std::string_view name) const {
  auto it = table_.find(name);
  if (it == table_.end()) return std::nullopt;
  return it->second.traits;
}

Lane Router::lane_of(std::string_view name) const {
  auto found = traits(name);
  return found ? found->lane : Lane::shell;
}

bool Router::has_prefix(std::string_view prefix) const {
  // Names are sorted, so the first one not below the prefix settles it: if that one does not
  // match, none does.
  auto it = table_.lower_bound(prefix);
  return it != table_.end() && std::string_view(it->first).starts_with(prefix);
}

std::optional<Result<Json>> Router::dispatch(std::string_view name, const Json& args) const {
  auto it = table_.find(name);
  if (it == table_.end()) return std::nullopt;
  const CommandArgs reader(it->first, args);
  return it->second.handler(reader);
}

}  // namespace veltrane
