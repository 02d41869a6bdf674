#include "services/autostart_component.h"

#include "platform/autostart.h"

namespace veltrane {

std::optional<Result<Json>> AutostartComponent::invoke(std::string_view command, const Json&) {
  auto answer = [](Status s) -> Result<Json> {
    if (!s) return std::move(s).take_error();
    return Json();
  };
  if (command == "enable") return answer(enable_autostart(executable_));
  if (command == "disable") return answer(disable_autostart());
  if (command == "is_enabled") {
    auto enabled = autostart_enabled();
    if (!enabled) return Result<Json>(std::move(enabled).take_error());
    return Result<Json>(Json(*enabled));
  }
  return std::nullopt;
}

}  // namespace veltrane
