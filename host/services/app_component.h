#pragma once
// The shell core's application queries: version, name, identifier.
#include "services/component.h"

namespace veltrane {

class AppComponent final : public Component {
 public:
  std::string_view name() const override { return "app"; }
  std::optional<Result<Json>> invoke(std::string_view command, const Json& args) override;
};

}  // namespace veltrane
