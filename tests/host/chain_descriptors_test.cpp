// The chain and wallet-connection descriptors as the pages get them: the
// files kept with the pages, with the deployment's addresses in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/chain_descriptors.h"
#include "config/configuration.h"
#include "core/json_parse.h"

using namespace veltrane;

namespace {

const std::filesystem::path kPages = std::filesystem::path(VELTRANE_SOURCE_DIR) / "ui";

std::string stored(const char* table_path) {
  // The leading slash has to go: joining a path that starts at the root would discard kPages.
  // Binary mode keeps line endings as they are stored.
  std::ifstream in(kPages / std::string(table_path).substr(1), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built-in settings with a local chain and node site, as a test run has them.
Deployment local_deployment() {
  // Starting from the built-in settings keeps every other member valid, so only the two changed
  // here can make a difference.
  Json all = Deployment::builtin().all;
  all["productNode"] = "https://node.test.example/";
  all["evm"] = {
      {"rpcUrl", "http://127.0.0.1:8545"},
      {"contractSources",
       {{"VeltraneToken", "https://src.example/Token.sol"}, {"VeltraneWriter", "https://src.example/Writer.sol"}}}};
  // Going through text puts the settings under the same parser and checks that the refusal test
  // below exercises.
  auto d = Deployment::parse(all.dump());
  EXPECT_TRUE(d) << d.error();
  return std::move(d).value();
}

Json served(const Deployment& deployment, const char* table_path) {
  // The descriptor is read back through the configuration's own assets, so this covers the way
  // from the settings to the served file and not just the substitution.
  auto config = build_configuration(deployment, std::make_shared<FolderAssets>(kPages));
  EXPECT_TRUE(config) << config.error();
  auto asset = lookup_asset(*config->assets, table_path);
  EXPECT_TRUE(asset);
  EXPECT_EQ(asset->path, table_path);
  EXPECT_EQ(asset->content_type, "application/json");
  return parse_json(asset->body);
}

// Lists the names in the object's own order, which lets the tests below notice a reordered
// descriptor.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

}  // namespace

TEST(ChainDescriptors, TheBuiltInSettingsServeTheFilesAsTheyAre) {
  // The files under ui/ carry the built-in deployment's addresses: the
  // copies compiled in and the served ones never disagree.
  for (const char* path : {kChainDescriptorPath, kWalletConnectDescriptorPath})
    EXPECT_EQ(served(Deployment::builtin(), path), parse_json(stored(path))) << path;
}

TEST(ChainDescriptors, TheChainTakesTheDeploymentsEndpointAndLinks) {
  const Json chain = served(local_deployment(), kChainDescriptorPath);
  // The expectation is the stored file with only the deployment's members replaced, so a change to
  // any other member fails the comparison.
  Json expected = parse_json(stored(kChainDescriptorPath));
  ASSERT_TRUE(expected.is_object());
  expected["chain"]["rpcUrl"] = "http://127.0.0.1:8545";
  expected["chain"]["explorerUrl"] = "https://node.test.example/explorer";
  expected["chain"]["writerContract"]["source"] = "https://src.example/Writer.sol";
  // Every token takes the one VeltraneToken source, however many the file lists.
  for (Json& token : expected["tokens"]) token["source"] = "https://src.example/Token.sol";
  // Contracts are matched here by position: the token contract first, the writer second.
  expected["contracts"][0]["path"] = "https://src.example/Token.sol";
  expected["contracts"][1]["path"] = "https://src.example/Writer.sol";
  EXPECT_EQ(chain, expected);  // ordered: the key order is kept too
  EXPECT_EQ(keys(chain), (std::vector<std::string>{"chain", "treasury", "tokens", "writerActions", "contracts"}));
}

TEST(ChainDescriptors, TheWalletConnectionTakesTheSameEndpointAndTheNodeSite) {
  const Json wallet = served(local_deployment(), kWalletConnectDescriptorPath);
  EXPECT_EQ(wallet["rpcUrl"], "http://127.0.0.1:8545");
  EXPECT_EQ(wallet["homepageUrl"], "https://node.test.example/wallet");
  EXPECT_EQ(wallet["iconUrl"], "https://node.test.example/assets/icon-192.png");
  EXPECT_EQ(keys(wallet),
            (std::vector<std::string>{"name", "shortName", "description", "homepageUrl", "iconUrl", "chainId", "rpcUrl",
                                      "sameNodeAddress", "supportedAssets", "gasPolicy", "pricing"}));
  // Comparing the dumped text also pins the order of the prices and how the numbers are written;
  // the local settings leave them as stored.
  EXPECT_EQ(wallet["pricing"].dump(), R"({"VELT_USD":0.5,"VST_VELT":20,"VCC_VELT":0.7,"VNC_VELT":100})");
}

TEST(ChainDescriptors, TextThatIsNoJsonObjectIsServedAsItIs) {
  const Deployment d = local_deployment();
  // The last two texts are valid JSON but not objects. Each text must come back byte for byte, so
  // nothing may be reparsed and written out again.
  for (const char* text : {"", "{ broken", "[1, 2]", "\"text\""})
    EXPECT_EQ(served_descriptor(kChainDescriptorPath, text, d), text) << text;
  // Members of another shape than expected are left alone, never a crash.
  const Json odd =
      parse_json(served_descriptor(kChainDescriptorPath, R"({"chain":7,"tokens":{"a":1},"contracts":[3]})", d));
  EXPECT_EQ(odd, parse_json(R"({"chain":7,"tokens":{"a":1},"contracts":[3]})"));
  // Other assets pass through untouched.
  EXPECT_EQ(served_descriptor("/manifest.web.json", R"({"rpcUrl":"x"})", d), R"({"rpcUrl":"x"})");
}

TEST(Deployment, RefusesEvmSettingsOfTheWrongShape) {
  // Each entry breaks one thing: the whole value is null or an array, the endpoint is missing,
  // empty or a number, a source is missing or null, or the sources are an array instead of an
  // object.
  const char* evms[] = {
      "null",
      "[]",
      R"({"contractSources":{"VeltraneToken":"t","VeltraneWriter":"w"}})",
      R"({"rpcUrl":"","contractSources":{"VeltraneToken":"t","VeltraneWriter":"w"}})",
      R"({"rpcUrl":8545,"contractSources":{"VeltraneToken":"t","VeltraneWriter":"w"}})",
      R"({"rpcUrl":"http://127.0.0.1:8545","contractSources":{"VeltraneToken":"t"}})",
      R"({"rpcUrl":"http://127.0.0.1:8545","contractSources":{"VeltraneToken":"t","VeltraneWriter":null}})",
      R"({"rpcUrl":"http://127.0.0.1:8545","contractSources":["t","w"]})",
  };
  for (const char* evm : evms) {
    Json all = Deployment::builtin().all;
    all["evm"] = parse_json(evm);
    auto d = Deployment::parse(all.dump());
    ASSERT_FALSE(d) << evm;
    // The message must name the member in quotes, so that whoever edits the settings can find it.
    EXPECT_NE(d.error().find("\"evm\""), std::string::npos) << d.error();
  }
  // Leaving the member out is refused as well; no default is filled in.
  Json without = Deployment::builtin().all;
  without.erase("evm");
  EXPECT_FALSE(Deployment::parse(without.dump()));
}
