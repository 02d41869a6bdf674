/*
 * Brings up the application first, then its configuration, which a helper thread builds while the
 * caller waits. The pages' assets come from a folder when one is given, else from the embedded
 * table, and move into that thread together with the deployment. A configuration that cannot be
 * built ends the process inside the thread, so no error for it comes back to assemble_host.
 */
#include "app/host_assembly.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "core/fatal.h"
#include "platform/files.h"

namespace veltrane {
namespace {

// Lives on the stack of the waiting caller and is handed to the thread by pointer; the join keeps
// it alive until the thread is done with it.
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
    // _Exit runs no exit handlers and need not flush streams, so the message is flushed first.
    std::fflush(stderr);
    std::_Exit(101);
  }
  job->result = std::move(config).value();
  return nullptr;
}

}  // namespace

Configuration build_configuration_on_context_thread(Deployment deployment, std::shared_ptr<const AssetSource> assets) {
  ContextJob job{std::move(deployment), std::move(assets), std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attr, build_context, &job) != 0)
    fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  // Set by now: build_context either fills the result or ends the process, and the join comes
  // before this read.
  return std::move(*job.result);
}

Result<Host> assemble_host(ShellServices shell, HostOptions options) {
  auto app = Application::create(shell, ApplicationOptions{std::move(options.node)});
  if (!app) return std::move(app).take_error();
  std::shared_ptr<const AssetSource> assets;
  if (options.ui_dir)
    assets = std::make_shared<FolderAssets>(*options.ui_dir);
  else
    assets = std::make_shared<EmbeddedAssets>();
  Configuration config = build_configuration_on_context_thread(std::move(options.deployment), std::move(assets));
  (*app)->apply_configuration(config);
  return Host{std::move(app).value(), std::move(config)};
}

Result<Deployment> read_deployment_file(const std::string& path) {
  auto text = read_record_file(path);
  if (!text) return error("cannot read the deployment settings file " + path + ": " + text.error());
  return Deployment::parse(*text);
}

}  // namespace veltrane
