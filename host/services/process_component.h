#pragma once
// The process component: exit with a code, restart.
#include "services/component.h"
#include "services/process_control.h"

namespace veltrane {

class ProcessComponent final : public Component {
 public:
  explicit ProcessComponent(ProcessControl& process) : process_(process) {}
  std::string_view name() const override { return "process"; }
  std::optional<Result<Json>> invoke(std::string_view command, const Json& args) override;

 private:
  ProcessControl& process_;
};

}  // namespace veltrane
