#pragma once
// The dialog component: native message, confirmation, open and save dialogs.
// The pages are refused all of them; the host's own code uses the folder
// picker directly.
#include "services/component.h"
#include "services/dialogs.h"

namespace veltrane {

class DialogComponent final : public Component {
 public:
  explicit DialogComponent(Dialogs& dialogs) : dialogs_(dialogs) {}
  std::string_view name() const override { return "dialog"; }
  std::optional<Result<Json>> invoke(std::string_view command, const Json& args) override;

 private:
  Dialogs& dialogs_;
};

}  // namespace veltrane
