/*
 * Rewrites the address members of two JSON descriptors from the deployment settings as they are
 * read. DescriptorAssets::read fetches the stored text from the inner source and hands the two
 * known paths to served_descriptor, which parses, fills in and prints the document again. Parts
 * missing from a document are skipped.
 */
#include "config/chain_descriptors.h"

#include "core/json_parse.h"

namespace veltrane {
namespace {

// Sets a member of an object; anything that is no object is left alone.
void put(Json& record, const char* key, const std::string& value) {
  // Adds the member when the object lacks it.
  if (record.is_object()) record[key] = value;
}

Json* member(Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  // find adds nothing, unlike operator[], so looking for a part does not change the document.
  return it == record.end() ? nullptr : &*it;
}

std::string source_of(const Deployment& d, const std::string& contract) {
  auto it = d.evm.contract_sources.find(contract);
  // A contract the settings do not name gives an empty text, which put then writes as the source.
  return it == d.evm.contract_sources.end() ? std::string() : it->second;
}

void place_chain_addresses(Json& doc, const Deployment& d) {
  if (Json* chain = member(doc, "chain")) {
    put(*chain, "rpcUrl", d.evm.rpc_url);
    put(*chain, "explorerUrl", d.product_node + "/explorer");
    if (Json* writer = member(*chain, "writerContract")) put(*writer, "source", source_of(d, "VeltraneWriter"));
  }
  // Every token is an instance of the one token contract.
  if (Json* tokens = member(doc, "tokens"); tokens && tokens->is_array())
    for (Json& token : *tokens) put(token, "source", source_of(d, "VeltraneToken"));
  if (Json* contracts = member(doc, "contracts"); contracts && contracts->is_array())
    for (Json& contract : *contracts) {
      const Json* name = member(contract, "name");
      // Unlike the sources above, a contract unknown to the settings keeps its stored path.
      if (name && name->is_string() && d.evm.contract_sources.contains(name->get<std::string>()))
        put(contract, "path", source_of(d, name->get<std::string>()));
    }
}

void place_wallet_addresses(Json& doc, const Deployment& d) {
  put(doc, "homepageUrl", d.product_node + "/wallet");
  put(doc, "iconUrl", d.product_node + "/assets/icon-192.png");
  put(doc, "rpcUrl", d.evm.rpc_url);
}

}  // namespace

std::string served_descriptor(std::string_view table_path, std::string_view stored, const Deployment& deployment) {
  Json doc = parse_json(stored);
  if (doc.is_discarded() || !doc.is_object()) return std::string(stored);
  if (table_path == kChainDescriptorPath)
    place_chain_addresses(doc, deployment);
  else if (table_path == kWalletConnectDescriptorPath)
    place_wallet_addresses(doc, deployment);
  else
    return std::string(stored);
  // replace puts a substitute character for invalid UTF-8, where the default handler would throw.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::string> DescriptorAssets::read(std::string_view table_path) const {
  auto stored = inner_->read(table_path);
  // Other assets leave here without being parsed, so their bytes stay as stored.
  if (!stored || (table_path != kChainDescriptorPath && table_path != kWalletConnectDescriptorPath)) return stored;
  return served_descriptor(table_path, *stored, deployment_);
}

}  // namespace veltrane
