/*
 * Wraps another opener and refuses a URL that starts with one of three loopback spellings at the
 * bridge's port; until a positive port is set, every URL passes through.
 */
#include "shell/bridge/own_address_guard.h"

#include <algorithm>
#include <cctype>

namespace veltrane {

bool OwnAddressGuard::is_own_address(const std::string& url, int port) {
  std::string lower(url);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string at_port = ":" + std::to_string(port);
  for (const char* host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    const std::string prefix = host + at_port;
    if (lower.rfind(prefix, 0) != 0) continue;
    if (lower.size() == prefix.size() || std::string("/?#").find(lower[prefix.size()]) != std::string::npos)
      return true;
  }
  return false;
}

Status OwnAddressGuard::open_url(const std::string& url) {
  const int port = port_;
  if (port > 0 && is_own_address(url, port)) return error("the bridge's own address is not handed to other programs");
  return inner_.open_url(url);
}

}  // namespace veltrane
