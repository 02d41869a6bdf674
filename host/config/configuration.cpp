#include "config/configuration.h"

#include "config/page_settings.h"
#include "config/security_policy.h"

namespace veltrane {

Result<Configuration> build_configuration(Deployment deployment, std::shared_ptr<const AssetSource> assets) {
  if (!assets) return error("no asset source");
  Configuration c;
  c.security_policy = build_security_policy(deployment);
  c.updater = UpdaterSettings{true, deployment.update_endpoint, deployment.update_pubkey};
  c.assets = std::make_shared<PageSettingsAssets>(std::move(assets), page_settings_module(deployment));
  c.deployment = std::move(deployment);
  return c;
}

}  // namespace veltrane
