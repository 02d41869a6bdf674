#include "services/autostart_component.h"

#include "core/json_result.h"
#include "platform/autostart.h"

namespace veltrane {

std::optional<Result<Json>> AutostartComponent::invoke(std::string_view command, const Json&) {
  if (command == "enable") return json_result(enable_autostart(executable_));
  if (command == "disable") return json_result(disable_autostart());
  if (command == "is_enabled") {
    auto enabled = autostart_enabled();
    if (!enabled) return Result<Json>(std::move(enabled).take_error());
    return Result<Json>(Json(*enabled));
  }
  return std::nullopt;
}

}  // namespace veltrane
