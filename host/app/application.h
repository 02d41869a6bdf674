#pragma once
// The host without its window: managed state, the node runtime, the service
// components, the command table and the serial command thread. Every shell
// backend builds one and feeds it the pages' commands.
#include <functional>
#include <memory>
#include "core/json.h"
#include <string>

#include "app/dispatch.h"
#include "config/configuration.h"
#include "core/app_state.h"
#include "core/command_queue.h"
#include "core/events.h"
#include "core/router.h"
#include "node/node_runtime.h"
#include "services/dialogs.h"
#include "services/system_opener.h"
#include "services/app_component.h"
#include "services/autostart_component.h"
#include "services/dialog_component.h"
#include "services/opener_component.h"
#include "services/process_component.h"
#include "services/process_control.h"
#include "services/updater_component.h"

namespace veltrane {

// What the shell backend lends the core.
struct ShellServices {
  EventSink& events;
  SystemOpener& opener;
  Dialogs& dialogs;  // the folder picker among them
  ProcessControl& process;
};

struct ApplicationOptions {
  NodeSettings node;
};

class Application {
 public:
  // The startup steps before the window: components in their fixed order,
  // NodeRuntime, a fresh node key in AppState, the command table.
  static Result<std::unique_ptr<Application>> create(ShellServices shell, ApplicationOptions options = {});

  // Runs one command now, on the calling thread.
  Result<Json> invoke(std::string_view name, const Json& args);
  // Queues one command for the command thread; reply runs there when it is done.
  using Reply = std::function<void(Result<Json>)>;
  void submit(std::string name, Json args, Reply reply);

  // Hands the components their part of the configuration context.
  void apply_configuration(const Configuration& config);

  AppState& state() { return *state_; }
  NodeRuntime& node() { return *node_; }

 private:
  Application(ShellServices shell, std::unique_ptr<AppState> state, ApplicationOptions options);

  ShellServices shell_;
  AppComponent app_component_;
  OpenerComponent opener_;
  DialogComponent dialog_;
  AutostartComponent autostart_;
  ProcessComponent process_;
  UpdaterComponent updater_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<NodeRuntime> node_;
  Router router_;
  Dispatcher dispatcher_{router_};
  CommandQueue queue_;  // last: its thread ends before anything it uses
};

// Builds the configuration context on a thread with an 8 MiB stack and waits
// for it; failures end the process as the startup rules say.
Configuration build_configuration_on_context_thread(Deployment deployment,
                                                    std::shared_ptr<const AssetSource> assets);

}  // namespace veltrane
