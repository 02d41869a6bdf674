#pragma once
// What a tray icon's menu needs from the program, on every system: how the
// node and the wallet stand, and what its items do.
#include <functional>
#include <optional>

namespace veltrane {

struct TrayStatus {
  bool node_running = false;
  std::optional<double> balance;  // nothing while no wallet is open
  bool reporting = true;          // some page runs the node's engine
};

struct TrayActions {
  std::function<void()> show_window;
  std::function<void()> toggle_node;
  std::function<void()> quit;
  std::function<TrayStatus()> status;
};

}  // namespace veltrane
