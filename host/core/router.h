#pragma once
// The command table: from a command name to its traits (lane, page access)
// and the function that reads its arguments in their declared order and runs
// its body. Holds no state.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include "core/json.h"

#include "core/command_args.h"
#include "core/command_traits.h"
#include "core/result.h"

namespace veltrane {

using CommandHandler = std::function<Result<Json>(const CommandArgs&)>;

class Router {
 public:
  void add(Command command, CommandHandler handler);
  bool has(std::string_view name) const;
  // A registered command's traits; nullopt for a name not in the table.
  std::optional<CommandTraits> traits(std::string_view name) const;
  // The lane a name's command runs on; a name not in the table (answered
  // "not found" at once) takes the shell lane.
  Lane lane_of(std::string_view name) const;
  // Whether any command's name starts with prefix.
  bool has_prefix(std::string_view prefix) const;
  // nullopt when the name is not in the table (names are case-sensitive).
  std::optional<Result<Json>> dispatch(std::string_view name, const Json& args) const;

 private:
  struct Entry {
    CommandTraits traits;
    CommandHandler handler;
  };
  std::map<std::string, Entry, std::less<>> table_;
};

}  // namespace veltrane
