/*
 * Checks the path from deployment settings to the policy text: JSON is parsed into a Deployment,
 * and build_security_policy turns that into one string. The first test pins the whole string, the
 * second looks for pieces in the policy of the built-in deployment, and the last gives settings
 * that parsing must refuse.
 */
#include <gtest/gtest.h>

#include "config/security_policy.h"

using namespace veltrane;

TEST(SecurityPolicy, ExactTextWithTheDeploymentHosts) {
  // The slash after api.example is dropped in the policy. The updater endpoint shares the site's
  // host, which is listed once in connect-src, and the path of rpcUrl does not appear.
  auto d = Deployment::parse(R"({"productSite":"https://site.example","productApi":"https://api.example/",
    "productNode":"https://node.example","updater":{"endpoint":"https://site.example/u","pubkey":"x"},
    "evm":{"rpcUrl":"https://api.example/api/evm","contractSources":{"VeltraneToken":"t","VeltraneWriter":"w"}}})");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(build_security_policy(*d),
            "default-src 'self' asset: data: blob: filesystem: http://localhost:* http://127.0.0.1:*; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval' asset:; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' asset: data: blob: https:; "
            "font-src 'self' asset: data: https:; "
            "connect-src 'self' asset: data: blob: http://localhost:* http://127.0.0.1:* https://site.example "
            "https://api.example https://node.example https://*.googleapis.com https://*.gstatic.com "
            "https://*.firebaseio.com https://*.firebasedatabase.app wss://*.firebaseio.com "
            "wss://*.firebasedatabase.app ws://localhost:* ws://127.0.0.1:*; "
            "frame-src 'self' https://node.example https://site.example");
}

TEST(SecurityPolicy, BuiltInDeploymentNamesTheProductHosts) {
  const std::string policy = build_security_policy(Deployment::builtin());
  EXPECT_NE(policy.find("https://veltrane.network https://api.veltrane.network https://node.veltrane.network"),
            std::string::npos);
  // No bare websocket schemes, which would admit every http(s) host too.
  EXPECT_EQ(policy.find(" wss: "), std::string::npos);
  // Looks for the bare scheme at the end of a directive, where a semicolon follows.
  EXPECT_EQ(policy.find(" ws:;"), std::string::npos);
  // No hash or nonce sources: they would switch off 'unsafe-inline'.
  EXPECT_EQ(policy.find("'sha256-"), std::string::npos);
  EXPECT_EQ(policy.find("'nonce-"), std::string::npos);
}

TEST(Deployment, RefusesSettingsWithoutHttpsHosts) {
  // In turn: not an object, broken JSON, a site on plain http, no updater, no productSite.
  const char* bad[] = {
      "[]",
      "{",
      R"({"productSite":"http://x","productApi":"https://a","productNode":"https://n","updater":{"endpoint":"e","pubkey":"p"}})",
      R"({"productSite":"https://x","productApi":"https://a","productNode":"https://n"})",
      R"({"productApi":"https://a","productNode":"https://n","updater":{"endpoint":"e","pubkey":"p"}})",
  };
  for (const char* text : bad) EXPECT_FALSE(Deployment::parse(text)) << text;
}
