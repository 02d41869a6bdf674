#pragma once
// The command table: from a command name to the function that reads its
// arguments in their declared order and runs its body. Holds no state.
#include <functional>
#include <map>
#include "core/json.h"
#include <optional>
#include <string>
#include <string_view>

#include "core/command_args.h"
#include "core/result.h"

namespace veltrane {

using CommandHandler = std::function<Result<Json>(const CommandArgs&)>;

class Router {
 public:
  void add(std::string name, CommandHandler handler);
  bool has(std::string_view name) const;
  // Whether any command's name starts with prefix.
  bool has_prefix(std::string_view prefix) const;
  // nullopt when the name is not in the table (names are case-sensitive).
  std::optional<Result<Json>> dispatch(std::string_view name, const Json& args) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> table_;
};

}  // namespace veltrane
