#pragma once
// What the tray's menu says about the node and the wallet.
#include <optional>
#include <string>

namespace veltrane {

// What the tray and the bridge say while the node runs but no page runs its
// engine (nothing reports it to the network).
inline constexpr const char* kNotReportingText = "Running — not reporting: no page open";

// "Node running - 22.70 VELT", "Node stopped - 1,234.50 VELT", or without a
// wallet open just "Node running" / "Node stopped"; a running node that no
// page reports: kNotReportingText.
std::string tray_status_text(bool node_running, std::optional<double> balance, bool reporting = true);

// The node item: "Stop node" while it runs, else "Start node".
inline const char* tray_node_item_text(bool node_running) { return node_running ? "Stop node" : "Start node"; }

}  // namespace veltrane
