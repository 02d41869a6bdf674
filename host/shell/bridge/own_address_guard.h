#pragma once
// The bridge's own address carries the owner's secret in its path. Handed to
// another program (the system browser through xdg-open), it would stand in
// that program's command line, which every account on the computer can read:
// so links to the bridge itself are never handed over; the page's browser
// opens them.
#include <atomic>
#include <string>

#include "ports/system_opener.h"

namespace veltrane {

class OwnAddressGuard final : public SystemOpener {
 public:
  explicit OwnAddressGuard(SystemOpener& inner) : inner_(inner) {}
  // The bridge's port, once bound.
  void set_port(int port) { port_ = port; }

  Status open_folder(const std::string& path) override { return inner_.open_folder(path); }
  Status open_url(const std::string& url) override;
  Status reveal_item(const std::string& path) override { return inner_.reveal_item(path); }

  // Whether `url` names this computer's loopback at `port` (the bridge).
  static bool is_own_address(const std::string& url, int port);

 private:
  SystemOpener& inner_;
  std::atomic<int> port_{-1};
};

}  // namespace veltrane
