// veltrane-node-bridge: the host without a window, serving the pages and the
// page bridge to a browser on loopback.
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/background_page.h"
#include "app/host_assembly.h"
#include "config/identity.h"
#include "crypto/locked_keys.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/known_folders.h"
#include "platform/memory.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/program_arguments.h"
#include "platform/stop_requests.h"
#include "shell/bridge/bridge_options.h"
#include "shell/bridge/bridge_server.h"
#include "shell/bridge/own_address_guard.h"
#include "shell/headless_services.h"
#include "wallet/wallet.h"

using namespace veltrane;

int main(int argc, char** argv) {
  tune_allocator();
  const auto args = program_arguments(argc, argv);
  auto options = parse_bridge_options(args);
  if (!options) {
    std::cerr << "veltrane-node-bridge: " << options.error() << "\n" << bridge_usage();
    return 2;
  }
  if (options->help) {
    std::cout << bridge_usage();
    return 0;
  }
  if (options->version) {
    std::cout << "veltrane-node-bridge " << identity::kVersion << "\n";
    return 0;
  }

  if (!keep_keys_in_locked_memory())
    std::cerr
        << "veltrane-node-bridge: the system locks no memory for this program: keys are kept in ordinary memory\n";
  // One program per data folder: a second bridge (or a second copy of this
  // one on another port) would write the same keystore and records.
  std::optional<FolderLock> data_lock;
  if (auto data = per_user_data_folder()) {
    auto taken = FolderLock::take(*data);
    if (!taken) {
      std::cerr << "veltrane-node-bridge: " << taken.error() << "\n";
      return 1;
    }
    data_lock.emplace(std::move(taken).value());
  }

  HostOptions host_options{options->node, Deployment::builtin(), options->ui_dir};
  if (options->deployment_file) {
    auto loaded = read_deployment_file(*options->deployment_file);
    if (!loaded) {
      std::cerr << "veltrane-node-bridge: " << loaded.error() << "\n";
      return 2;
    }
    host_options.deployment = std::move(loaded).value();
  }

  // From here on a stop request (Ctrl+C, a termination signal) ends the
  // server cleanly. Until now it keeps its default effect, so start-up can
  // always be interrupted.
  hold_stop_requests();

  EventHub events;
  // With --no-external nothing is launched; each request is logged instead.
  RecordingOpener recorder([](const RecordingOpener::Opened& o) {
    std::cerr << Json{{"opened", o.kind}, {"target", o.target}}.dump(-1, ' ', false, Json::error_handler_t::replace)
              << std::endl;
  });
  DesktopOpener system_opener;
  OwnAddressGuard opener(options->no_external ? static_cast<SystemOpener&>(recorder) : system_opener);
  // There is no window to show a dialog: the picker answers what the command
  // line says, and without an answer there the pages ask for the path.
  PresetFolderPicker picker;
  if (options->pick_folder_cancel || options->pick_folder)
    picker.set_answer(options->pick_folder_cancel ? std::nullopt : options->pick_folder);
  ThisProcess process(args);
  auto host = assemble_host(ShellServices{events, opener, picker, process}, std::move(host_options));
  if (!host) {
    std::cerr << "veltrane-node-bridge: " << host.error() << "\n";
    return 1;
  }

  auto secrets = BridgeServer::new_secrets();
  if (!secrets) {
    std::cerr << "veltrane-node-bridge: the random generator failed\n";
    return 1;
  }
  BridgeServer server(*host->app, host->config, events, std::move(*secrets));
  const int port = server.bind(options->port);
  opener.set_port(port);
  if (port < 0) {
    std::cerr << "veltrane-node-bridge: cannot listen on 127.0.0.1:" << options->port
              << " (another program may be using that port; choose another with --port)\n";
    return 1;
  }
  route_stop_requests([&server] { server.stop(); });

  std::cout << server.ready_line() << std::endl;
  std::cerr << "Veltrane Node is serving at " << server.owner_address()
            << " - open that address in a browser. Stop with Ctrl+C.\n";
  // While the node runs and no tab is open, a page of our own runs it.
  std::optional<BackgroundPage> background;
  if (!options->no_background_page) {
    BackgroundPageSettings settings;
    settings.browser = find_program(options->background_browser ? std::vector<std::string>{*options->background_browser}
                                                                 : chromium_browser_names());
    if (auto cache = web_view_cache_folder()) settings.profile = *cache / "background-page";
    Application& app = *host->app;
    background.emplace([&app] { return app.node_wanted() && wallet_exists(); }, app.engine_lease(),
                       [&server] { return server.one_time_address(); },
                       [](const std::string& news) { std::cerr << "veltrane-node-bridge: " << news << std::endl; },
                       std::move(settings));
  }
  const bool served = server.listen();
  background.reset();
  return served ? 0 : 1;
}
