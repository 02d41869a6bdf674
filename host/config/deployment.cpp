/*
 * Turns settings text into a Deployment, stopping at the first setting that fails its check. The
 * three product addresses come first, then the updater's two texts, then the evm block, and each
 * is copied into its own field once it has passed. The parsed object stays whole in `all`, so the
 * pages get its values as written, including keys that no check here looks at. Bad text from a
 * caller comes back as an error, while bad built-in text ends the process.
 */
#include "config/deployment.h"

#include "config/builtin_texts.h"
#include "core/fatal.h"
#include "core/json_parse.h"

namespace veltrane {
namespace {

Result<std::string> origin_of(const Json& all, const char* key) {
  auto it = all.find(key);
  if (it == all.end() || !it->is_string()) return error(std::string("deployment setting \"") + key + "\" is missing");
  std::string url = it->get<std::string>();
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.rfind("https://", 0) != 0 || url.size() <= 8)
    return error(std::string("deployment setting \"") + key + "\" must be an https address");
  return url;
}

// "evm": the endpoint and the source links of both contracts, all text.
Result<EvmSettings> evm_of(const Json& all) {
  static constexpr const char* kNeeded =
      "deployment setting \"evm\" needs \"rpcUrl\" and \"contractSources\" with VeltraneToken and VeltraneWriter";
  auto it = all.find("evm");
  if (it == all.end() || !it->is_object()) return error(kNeeded);
  auto rpc = it->find("rpcUrl");
  auto sources = it->find("contractSources");
  if (rpc == it->end() || !rpc->is_string() || rpc->get<std::string>().empty() || sources == it->end() ||
      !sources->is_object())
    return error(kNeeded);
  EvmSettings evm{rpc->get<std::string>(), {}};
  // Links of further contracts are kept too, and a single one that is not text fails the whole
  // block.
  for (const auto& [name, link] : sources->items()) {
    if (!link.is_string()) return error(kNeeded);
    evm.contract_sources.emplace(name, link.get<std::string>());
  }
  if (!evm.contract_sources.contains("VeltraneToken") || !evm.contract_sources.contains("VeltraneWriter"))
    return error(kNeeded);
  return evm;
}

}  // namespace

Result<Deployment> Deployment::parse(const std::string& json_text) {
  Deployment d;
  d.all = parse_json(json_text);
  // Valid JSON of another kind, such as a list, must stop here because value() below throws on
  // anything but an object.
  if (d.all.is_discarded() || !d.all.is_object()) return error("the deployment settings are not a JSON object");
  for (auto [key, field] : {std::pair{"productSite", &d.product_site}, std::pair{"productApi", &d.product_api},
                            std::pair{"productNode", &d.product_node}}) {
    auto origin = origin_of(d.all, key);
    if (!origin) return std::move(origin).take_error();
    *field = *origin;
  }
  // A missing "updater" becomes an empty object, whose absent keys read as null, so absent and
  // incomplete settings end in the same error.
  const auto& updater = d.all.value("updater", Json::object());
  if (!updater.is_object() || !updater.value("endpoint", Json()).is_string() ||
      !updater.value("pubkey", Json()).is_string())
    return error("deployment setting \"updater\" needs \"endpoint\" and \"pubkey\"");
  // `updater` is const, and operator[] on a const object needs the key to exist, which the check
  // above has established.
  d.update_endpoint = updater["endpoint"].get<std::string>();
  d.update_pubkey = updater["pubkey"].get<std::string>();
  auto evm = evm_of(d.all);
  if (!evm) return std::move(evm).take_error();
  d.evm = std::move(evm).value();
  return d;
}

// Runs the same checks as a replacement file.
Deployment Deployment::builtin() {
  auto d = parse(std::string(builtin_text("/deployment.json")));
  if (!d) fatal("the built-in deployment settings are invalid: " + d.error());
  return std::move(d).value();
}

}  // namespace veltrane
