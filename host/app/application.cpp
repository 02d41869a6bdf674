#include "app/application.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "core/fatal.h"
#include "node/node_commands.h"
#include "platform/posix_process.h"
#include "storage/storage_commands.h"
#include "wallet/wallet_commands.h"

namespace veltrane {

Result<std::unique_ptr<Application>> Application::create(ShellServices shell, ApplicationOptions options) {
  auto state = AppState::create_with_fresh_node_key();
  if (!state) return error("making the node key failed: " + state.error());
  return std::unique_ptr<Application>(new Application(shell, std::move(state).value(), std::move(options)));
}

Application::Application(ShellServices shell, std::unique_ptr<AppState> state, ApplicationOptions options)
    : shell_(shell),
      opener_(shell.opener),
      dialog_(shell.dialogs),
      autostart_(current_executable()),
      process_(shell.process),
      updater_(shell.events, shell.process),
      state_(std::move(state)) {
  // The service components, in their fixed order.
  dispatcher_.add_component(opener_);
  dispatcher_.add_component(dialog_);
  dispatcher_.add_component(autostart_);
  dispatcher_.add_component(process_);
  dispatcher_.add_component(updater_);
  dispatcher_.add_component(app_component_);
  node_ = std::make_unique<NodeRuntime>(*state_, shell_.events, std::move(options.node));
  add_node_commands(router_, *node_, *state_);
  add_wallet_commands(router_, *state_);
  add_storage_commands(router_, shell_.opener, shell_.dialogs);
}

void Application::apply_configuration(const Configuration& config) { updater_.configure(config.updater); }

Result<Json> Application::invoke(std::string_view name, const Json& args) {
  return dispatcher_.dispatch(name, args);
}

void Application::submit(std::string name, Json args, Reply reply) {
  queue_.post([this, name = std::move(name), args = std::move(args), reply = std::move(reply)] {
    reply(invoke(name, args));
  });
}

namespace {
struct ContextJob {
  Deployment deployment;
  std::shared_ptr<const AssetSource> assets;
  std::optional<Configuration> result;
};

void* build_context(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  auto config = build_configuration(std::move(job->deployment), std::move(job->assets));
  if (!config) {
    std::fprintf(stderr, "the generated context failed during creation: %s\n", config.error().c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  job->result = std::move(config).value();
  return nullptr;
}
}  // namespace

Configuration build_configuration_on_context_thread(Deployment deployment,
                                                    std::shared_ptr<const AssetSource> assets) {
  ContextJob job{std::move(deployment), std::move(assets), std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attr, build_context, &job) != 0)
    fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace veltrane
