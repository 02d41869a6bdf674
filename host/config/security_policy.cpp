/*
 * Builds the policy text from a table of directives, with the deployment's product addresses
 * placed among the fixed sources, and joins the table into one line.
 */
#include "config/security_policy.h"

#include <string_view>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using Directive = std::pair<std::string_view, std::vector<std::string>>;

// Two directives come out as "style-src 'self' 'unsafe-inline'; font-src 'self'", with no
// separator after the last.
std::string join(const std::vector<Directive>& directives) {
  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& s : sources) out += " " + s;
  }
  return out;
}

}  // namespace

std::string build_security_policy(const Deployment& d) {
  // Both spellings are needed because the policy matches the host as written, not the address it
  // resolves to. The star admits any port.
  const std::string loopback_http[] = {"http://localhost:*", "http://127.0.0.1:*"};
  // default-src covers only the kinds of fetch that have no directive of their own. A listed
  // directive replaces it instead of adding to it, which is why each one repeats 'self'.
  std::vector<Directive> policy = {
      {"default-src", {"'self'", "asset:", "data:", "blob:", "filesystem:", loopback_http[0], loopback_http[1]}},
      {"script-src", {"'self'", "'unsafe-inline'", "'unsafe-eval'", "asset:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "asset:", "data:", "blob:", "https:"}},
      {"font-src", {"'self'", "asset:", "data:", "https:"}},
      {"connect-src",
       {"'self'", "asset:", "data:", "blob:", loopback_http[0], loopback_http[1], d.product_site, d.product_api,
        d.product_node, "https://*.googleapis.com", "https://*.gstatic.com", "https://*.firebaseio.com",
        "https://*.firebasedatabase.app",
        // Websockets are named by host: a bare "wss: ws:" would also admit every
        // http and https address under CSP Level 3 scheme matching.
        "wss://*.firebaseio.com", "wss://*.firebasedatabase.app", "ws://localhost:*", "ws://127.0.0.1:*"}},
      {"frame-src", {"'self'", d.product_node, d.product_site}},
  };
  return join(policy);
}

}  // namespace veltrane
