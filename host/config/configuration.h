#pragma once
// The configuration context handed to a shell: identity (config/identity.h),
// the main window, the security policy, the updater settings and the assets.
#include <memory>
#include <string>

#include "config/assets.h"
#include "config/deployment.h"

namespace veltrane {

struct UpdaterSettings {
  bool active = true;
  std::string endpoint;
  std::string pubkey;
};

struct Configuration {
  Deployment deployment;
  std::string security_policy;
  UpdaterSettings updater;
  std::shared_ptr<const AssetSource> assets;
};

Result<Configuration> build_configuration(Deployment deployment, std::shared_ptr<const AssetSource> assets);

}  // namespace veltrane
