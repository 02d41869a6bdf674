#include "core/router.h"

namespace veltrane {

void Router::add(std::string name, CommandHandler handler) { table_.insert_or_assign(std::move(name), std::move(handler)); }

bool Router::has(std::string_view name) const { return table_.find(name) != table_.end(); }

bool Router::has_prefix(std::string_view prefix) const {
  auto it = table_.lower_bound(prefix);
  return it != table_.end() && std::string_view(it->first).starts_with(prefix);
}

std::optional<Result<Json>> Router::dispatch(std::string_view name, const Json& args) const {
  auto it = table_.find(name);
  if (it == table_.end()) return std::nullopt;
  const CommandArgs reader(it->first, args);
  return it->second(reader);
}

}  // namespace veltrane
