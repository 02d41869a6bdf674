#include "services/app_component.h"

#include "config/identity.h"

namespace veltrane {

std::optional<Result<Json>> AppComponent::invoke(std::string_view command, const Json&) {
  if (command == "version") return Json(identity::kVersion);
  if (command == "name") return Json(identity::kProductName);
  if (command == "identifier") return Json(identity::kIdentifier);
  return std::nullopt;
}

}  // namespace veltrane
