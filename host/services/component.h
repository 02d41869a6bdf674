#pragma once
// A service component: commands of its own under "plugin:{component}|{command}".
// Whether a page may call them is decided before a component is asked.
#include "core/json.h"
#include <optional>
#include <string_view>

#include "core/result.h"

namespace veltrane {

class Component {
 public:
  virtual ~Component() = default;
  virtual std::string_view name() const = 0;
  // nullopt when the component has no such command.
  virtual std::optional<Result<Json>> invoke(std::string_view command, const Json& args) = 0;
};

}  // namespace veltrane
