#pragma once
// The link opener: links and folders handed to the system.
#include "services/component.h"
#include "services/system_opener.h"

namespace veltrane {

class OpenerComponent final : public Component {
 public:
  explicit OpenerComponent(SystemOpener& opener) : opener_(opener) {}
  std::string_view name() const override { return "opener"; }
  std::optional<Result<Json>> invoke(std::string_view command, const Json& args) override;

 private:
  SystemOpener& opener_;
};

// Only these schemes are handed to the system: http, https, mailto, tel.
bool url_may_be_opened(std::string_view url);

}  // namespace veltrane
