#include "services/dialog_component.h"

namespace veltrane {

std::optional<Result<Json>> DialogComponent::invoke(std::string_view command, const Json& args) {
  if (command == "open") {
    const bool directory = args.is_object() && args.contains("options") && args["options"].is_object() &&
                           args["options"].value("directory", false);
    if (!directory) return Result<Json>(error("only folders can be chosen in this application"));
    auto chosen = picker_.pick_folder();
    return Result<Json>(chosen ? Json(*chosen) : Json());
  }
  if (command == "message" || command == "confirm" || command == "save")
    return Result<Json>(error("the " + std::string(command) + " dialog is not used by this application"));
  return std::nullopt;
}

}  // namespace veltrane
