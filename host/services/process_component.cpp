#include "services/process_component.h"

namespace veltrane {

std::optional<Result<Json>> ProcessComponent::invoke(std::string_view command, const Json& args) {
  if (command == "exit") {
    auto code = args.is_object() ? args.find("code") : args.end();
    if (args.is_object() && code != args.end() && !code->is_number_integer())
      return Result<Json>(error("\"code\" must be an integer"));
    process_.exit(args.is_object() && code != args.end() ? code->get<int>() : 0);
  }
  if (command == "restart") {
    auto restarted = process_.restart();
    if (!restarted) return Result<Json>(std::move(restarted).take_error());
    return Result<Json>(Json());
  }
  return std::nullopt;
}

}  // namespace veltrane
