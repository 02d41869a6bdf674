/*
 * Builds the host's parts, registers their commands in one router and runs the pages' commands
 * through it. A command comes in either through invoke, which dispatches it on the calling thread,
 * or through submit, which posts that same invoke to the lane the router gives for its name. The
 * node runtime, the page store and the engine lease are shared between the command handlers and
 * the queries here, which tell whether the node should run and whether a page reports for it.
 */
#include "app/application.h"

#include <chrono>
#include <future>

#include "app/dispatch.h"
#include "books/books_commands.h"
#include "node/node_commands.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "services/app_component.h"
#include "services/autostart_component.h"
#include "services/dialog_component.h"
#include "services/opener_component.h"
#include "services/process_component.h"
#include "storage/storage_commands.h"
#include "wallet/wallet_commands.h"

namespace veltrane {

Result<std::unique_ptr<Application>> Application::create(ShellServices shell, ApplicationOptions options) {
  auto state = AppState::create_with_fresh_node_key();
  if (!state) return error("making the node key failed: " + state.error());
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Application>(new Application(shell, std::move(state).value(), std::move(options)));
}

Application::Application(ShellServices shell, std::unique_ptr<AppState> state, ApplicationOptions options)
    : shell_(shell), updater_(shell.events, shell.process), state_(std::move(state)) {
  // The service components, in their fixed order.
  add_opener_commands(router_, shell_.opener);
  add_dialog_commands(router_, shell_.dialogs);
  add_autostart_commands(router_, current_executable());
  add_process_commands(router_, shell_.process);
  add_updater_commands(router_, updater_);
  add_app_commands(router_);
  // A save killed half-way leaves its temporary file (an encrypted key, or
  // an allocation record) behind; nothing else would ever remove it.
  if (auto data = per_user_data_folder())
    remove_stale_temporaries(
        *data, {"wallet.json", "allocation.json", "wallet.owner.json", "pin_attempts.json", "storage_index.cache"});
  // The application's own commands.
  node_ = std::make_unique<NodeRuntime>(*state_, shell_.events, std::move(options.node));
  // Needs node_ to be set already, as the pointer is dereferenced here; the same order holds for
  // books_ and its commands below.
  add_node_commands(router_, *node_, *state_, engine_lease_);
  add_wallet_commands(router_, *state_, shell_.dialogs);
  add_storage_commands(router_, shell_.opener, shell_.dialogs);
  books_ = Books::open_in_data_folder(shell_.events);
  add_books_commands(router_, *books_);
}

void Application::apply_configuration(const Configuration& config) { updater_.configure(config.updater); }

Result<Json> Application::invoke(std::string_view name, const Json& args) {
  return dispatch_page_command(router_, name, args);
}

// Blocks until the books lane has worked through what was queued before. It must not be called
// from that lane, which would then wait for itself.
Json Application::page_store_snapshot() {
  std::promise<Json> snapshot;
  auto answer = snapshot.get_future();
  lanes_[static_cast<std::size_t>(Lane::books)].post([&] { snapshot.set_value(books_->page_snapshot()); });
  return answer.get();
}

// A failed read counts as not wanted. The flag has to be the string "true"; a JSON boolean true
// gives false.
bool Application::node_wanted() const {
  auto read = books_->read({"node_running"});
  if (!read) return false;
  const Json& flag = (*read)["entries"]["node_running"];
  return flag.is_string() && flag.get<std::string>() == "true";
}

// A stopped node counts as reporting, since it has nothing to report. With the node running, a
// lease free for 4 s still gives true and one free for 12 s gives false.
bool Application::node_reporting() const {
  // A page takes over within 10 s of the last one going.
  return !node_->running() || engine_lease_.free_for() < std::chrono::seconds(10);
}

void Application::submit(std::string name, Json args, Reply reply) {
  // The lane is looked up before name is moved into the closure below. Commands on one lane keep
  // their order, while those on different lanes can overlap.
  CommandQueue& lane = lanes_[static_cast<std::size_t>(router_.lane_of(name))];
  lane.post([this, name = std::move(name), args = std::move(args), reply = std::move(reply)] {
    // The measured time includes the reply: 120 ms in all releases memory, 40 ms does not.
    const auto started = std::chrono::steady_clock::now();
    reply(invoke(name, args));
    // A long command (an index, a download) leaves much freed memory behind.
    if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(100)) release_free_memory();
  });
}

}  // namespace veltrane
