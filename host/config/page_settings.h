#pragma once
// The deployment settings as the pages read them: one module, "/deployment.js",
// made from the settings in force (so a run with other settings serves other
// values without a rebuild).
#include <memory>
#include <string>

#include "config/assets.h"
#include "config/deployment.h"

namespace veltrane {

inline constexpr const char* kPageSettingsPath = "/deployment.js";

std::string page_settings_module(const Deployment& deployment);

// Answers kPageSettingsPath with the module, everything else from `inner`.
class PageSettingsAssets final : public AssetSource {
 public:
  PageSettingsAssets(std::shared_ptr<const AssetSource> inner, std::string module)
      : inner_(std::move(inner)), module_(std::move(module)) {}
  std::optional<std::string> read(std::string_view table_path) const override {
    if (table_path == kPageSettingsPath) return module_;
    return inner_->read(table_path);
  }

 private:
  std::shared_ptr<const AssetSource> inner_;
  std::string module_;
};

}  // namespace veltrane
