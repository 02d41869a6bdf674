#pragma once
// The settings of a deployment: the product's hosts, the update endpoint and
// its public key, and whatever the pages read. Built in from deployment.json;
// a run may replace them with another file (tests point them at local peers).
#include <map>
#include <string>
#include "core/json.h"

#include "core/result.h"

namespace veltrane {

// The chain the node explorer and the wallet pages describe: its JSON-RPC
// endpoint and the links to its contracts' source files, by contract name.
struct EvmSettings {
  std::string rpc_url;
  std::map<std::string, std::string> contract_sources;  // "VeltraneToken" → link
};

struct Deployment {
  std::string product_site;  // "https://veltrane.network"
  std::string product_api;
  std::string product_node;
  std::string update_endpoint;  // with {{target}}, {{arch}}, {{current_version}}
  std::string update_pubkey;    // Base64 of the two-line minisign public key text
  EvmSettings evm;
  Json all;  // the whole settings object, as the pages get it

  static Deployment builtin();
  static Result<Deployment> parse(const std::string& json_text);
};

}  // namespace veltrane
