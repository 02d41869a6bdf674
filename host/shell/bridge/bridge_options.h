#pragma once
// The headless bridge's command line.
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "node/node_runtime.h"

namespace veltrane {

struct BridgeOptions {
  int port = 0;
  std::optional<std::string> ui_dir;           // serve pages from a folder
  std::optional<std::string> deployment_file;  // replace the deployment settings
  bool no_external = false;                    // record instead of launching
  std::optional<std::string> pick_folder;      // the folder picker's answer
  bool pick_folder_cancel = false;             // the folder picker is cancelled
  std::optional<std::string> background_browser;  // the browser for the node's background page
  bool no_background_page = false;                // never start one
  NodeSettings node;
  bool help = false;
  bool version = false;
};

// The arguments as program_arguments gives them, the program's own first.
Result<BridgeOptions> parse_bridge_options(const std::vector<std::string>& args);
std::string bridge_usage();

}  // namespace veltrane
