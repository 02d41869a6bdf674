#pragma once
// Start with the system: enable, disable, is_enabled. Registered, and idle
// unless the host itself calls it (pages are refused).
#include <string>

#include "services/component.h"

namespace veltrane {

class AutostartComponent final : public Component {
 public:
  // No extra launch arguments; the entry starts this executable.
  explicit AutostartComponent(std::string executable) : executable_(std::move(executable)) {}
  std::string_view name() const override { return "autostart"; }
  std::optional<Result<Json>> invoke(std::string_view command, const Json& args) override;

 private:
  std::string executable_;
};

}  // namespace veltrane
