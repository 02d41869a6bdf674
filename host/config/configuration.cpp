#include "config/configuration.h"

#include "config/security_policy.h"

namespace veltrane {

Result<Configuration> build_configuration(Deployment deployment, std::shared_ptr<const AssetSource> assets) {
  if (!assets) return error("no asset source");
  Configuration c;
  c.security_policy = build_security_policy(deployment);
  c.updater = UpdaterSettings{true, deployment.update_endpoint, deployment.update_pubkey};
  c.deployment = std::move(deployment);
  c.assets = std::move(assets);
  return c;
}

}  // namespace veltrane
