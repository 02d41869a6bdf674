/*
 * Builds the configuration from the deployment settings, with an asset chain in which
 * PageSettingsAssets wraps DescriptorAssets, which wraps the given source.
 */
#include "config/configuration.h"

#include "config/chain_descriptors.h"
#include "config/page_settings.h"
#include "config/security_policy.h"

namespace veltrane {

Result<Configuration> build_configuration(Deployment deployment, std::shared_ptr<const AssetSource> assets) {
  if (!assets) return error("no asset source");
  Configuration c;
  c.security_policy = build_security_policy(deployment);
  c.updater = UpdaterSettings{true, deployment.update_endpoint, deployment.update_pubkey};
  auto described = std::make_shared<DescriptorAssets>(std::move(assets), deployment);
  c.assets = std::make_shared<PageSettingsAssets>(std::move(described), page_settings_module(deployment));
  // Moved last, because the lines above still read deployment.
  c.deployment = std::move(deployment);
  return c;
}

}  // namespace veltrane
