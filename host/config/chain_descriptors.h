#pragma once
// The chain descriptor and the wallet-connection descriptor as served: the
// files kept with the pages, with the addresses that belong to a deployment
// (the EVM endpoint, the node site's pages, the contracts' source links)
// taken from the settings in force, so a run with other settings describes
// another chain without a rebuild.
#include <memory>
#include <string>
#include <string_view>

#include "config/assets.h"
#include "config/deployment.h"

namespace veltrane {

inline constexpr const char* kChainDescriptorPath = "/veltrane-chain.json";
inline constexpr const char* kWalletConnectDescriptorPath = "/veltrane-walletconnect.json";

// The stored descriptor under table_path with the deployment's addresses in
// place; text that is no JSON object is answered as it is.
std::string served_descriptor(std::string_view table_path, std::string_view stored, const Deployment& deployment);

// Answers both descriptors with the deployment's addresses, everything else
// from `inner` unchanged.
class DescriptorAssets final : public AssetSource {
 public:
  DescriptorAssets(std::shared_ptr<const AssetSource> inner, Deployment deployment)
      : inner_(std::move(inner)), deployment_(std::move(deployment)) {}
  std::optional<std::string> read(std::string_view table_path) const override;

 private:
  std::shared_ptr<const AssetSource> inner_;
  Deployment deployment_;
};

}  // namespace veltrane
