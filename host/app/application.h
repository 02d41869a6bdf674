#pragma once
// The host without its window: managed state, the node runtime, the command
// table (the application's commands and the service components' commands)
// and the serial command lanes. Every shell backend builds one (through
// app/host_assembly.h) and feeds it the pages' commands.
#include <functional>
#include <memory>
#include <string>

#include "books/books.h"
#include "config/configuration.h"
#include "core/command_queue.h"
#include "core/json.h"
#include "core/router.h"
#include "node/engine_lease.h"
#include "node/node_runtime.h"
#include "ports/shell_services.h"
#include "services/updater_component.h"
#include "state/app_state.h"

namespace veltrane {

struct ApplicationOptions {
  NodeSettings node;
};

class Application {
 public:
  // The startup steps before the window: components in their fixed order,
  // NodeRuntime, a fresh node key in AppState, the command table.
  static Result<std::unique_ptr<Application>> create(ShellServices shell, ApplicationOptions options = {});

  // Runs one page command now, on the calling thread.
  Result<Json> invoke(std::string_view name, const Json& args);
  // Queues one page command on its subsystem's lane (declared where it is registered); reply
  // runs on that lane's thread when it is done.
  using Reply = std::function<void(Result<Json>)>;
  void submit(std::string name, Json args, Reply reply);

  // Hands the components their part of the configuration context.
  void apply_configuration(const Configuration& config);

  // The command table, for what reads a command's traits (lane, page access).
  const Router& commands() const { return router_; }
  AppState& state() { return *state_; }
  NodeRuntime& node() { return *node_; }
  EngineLease& engine_lease() { return engine_lease_; }
  // Whether the person left the node running (the pages' flag in the store).
  bool node_wanted() const;
  // False while the node runs and no page has run its engine for a while:
  // nothing reports it to the network.
  bool node_reporting() const;
  // The page store as a page is served with it: read on the store's lane,
  // after every write that reached the host before the page was asked for
  // (a page that reloads right after writing finds its writes).
  Json page_store_snapshot();

 private:
  Application(ShellServices shell, std::unique_ptr<AppState> state, ApplicationOptions options);

  ShellServices shell_;
  UpdaterComponent updater_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<NodeRuntime> node_;
  EngineLease engine_lease_;
  std::unique_ptr<Books> books_;
  Router router_;
  CommandQueue lanes_[kLaneCount];  // last: their threads end before anything they use
};

}  // namespace veltrane
