#pragma once
// The headless bridge's command line.
#include <optional>
#include <string>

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
  NodeSettings node;
  bool help = false;
  bool version = false;
};

Result<BridgeOptions> parse_bridge_options(int argc, char** argv);
std::string bridge_usage();

}  // namespace veltrane
