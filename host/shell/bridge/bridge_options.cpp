/*
 * Turns the bridge's command line into BridgeOptions in one pass from left to right, and holds the
 * usage text. Flags set a bool, options with a value take the next argument, and the first bad
 * argument ends the pass with an error. Repeating an option keeps the last value, and options that
 * contradict each other are all stored without a choice between them.
 */
#include "shell/bridge/bridge_options.h"

#include <charconv>
#include <string_view>

namespace veltrane {

// Must be kept in step with parse_bridge_options by hand: nothing links the two.
std::string bridge_usage() {
  return "usage: veltrane-node-bridge [--port N] [--ui-dir DIR] [--deployment FILE] [--no-external]\n"
         "                            [--background-browser PROGRAM | --no-background-page]\n"
         "                            [--pick-folder PATH | --pick-folder-cancel] [--help] [--version]\n"
         "Serves Veltrane Node's pages and its page bridge on 127.0.0.1 for a browser; open the\n"
         "address it prints. While the node runs and no page is open, it keeps the node's page\n"
         "running in a headless Chromium of its own.\n"
         "  --port N             listen on 127.0.0.1:N (0, the default: any free port)\n"
         "  --ui-dir DIR         serve the pages from DIR instead of the built-in assets\n"
         "  --deployment FILE    use these deployment settings instead of the built-in ones\n"
         "  --no-external        record links and folders to open instead of opening them\n"
         "  --background-browser PROGRAM\n"
         "                       run the node's background page in this Chromium-based browser\n"
         "                       (default: the first of chromium, google-chrome, microsoft-edge found)\n"
         "  --no-background-page never run one: the node reports only while a page is open\n"
         "  --pick-folder PATH   answer the folder picker with PATH (tests)\n"
         "  --pick-folder-cancel answer the folder picker as cancelled (tests)\n"
         "  --node-difficulty H  proof difficulty prefix, default 00000 (tests)\n";
}

Result<BridgeOptions> parse_bridge_options(const std::vector<std::string>& args) {
  BridgeOptions o;
  // Starts at 1 to skip the program's own name. --help does not stop the loop, so a bad argument
  // after it is still an error.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Moves i on, so the loop does not read the value as an option. It takes whatever comes next:
    // "--ui-dir --help" makes "--help" the folder.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // The message can still name the option, because `a` was set before value() moved i.
    auto need = [&](std::optional<std::string> v) -> Result<std::string> {
      if (!v) return error("missing value after " + std::string(a));
      return *v;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--port") {
      auto v = need(value());
      if (!v) return std::move(v).take_error();
      int port = -1;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), port);
      // Comparing end with the text's end refuses "80x", where parsing stops after 80; ec catches
      // empty text and numbers beyond int; the range refuses -1 and 65536.
      if (ec != std::errc() || end != v->data() + v->size() || port < 0 || port > 65535)
        return error("--port takes a number from 0 to 65535");
      o.port = port;
    } else if (a == "--ui-dir" || a == "--deployment" || a == "--pick-folder" || a == "--node-difficulty" ||
               a == "--background-browser") {
      auto v = need(value());
      if (!v) return std::move(v).take_error();
      if (a == "--ui-dir")
        o.ui_dir = *v;
      else if (a == "--deployment")
        o.deployment_file = *v;
      else if (a == "--pick-folder")
        o.pick_folder = *v;
      else if (a == "--background-browser")
        o.background_browser = *v;
      else {
        if (v->find_first_not_of("0123456789abcdef") != std::string::npos)
          return error("--node-difficulty takes lower-case hexadecimal digits");
        o.node.difficulty = *v;
      }
    } else if (a == "--no-background-page") {
      o.no_background_page = true;
    } else if (a == "--no-external") {
      o.no_external = true;
    } else if (a == "--pick-folder-cancel") {
      o.pick_folder_cancel = true;
    } else {
      return error("unknown option " + std::string(a));
    }
  }
  return o;
}

}  // namespace veltrane
