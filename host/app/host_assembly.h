#pragma once
// Start-up shared by every shell: the application (components, node runtime,
// node key, command table), then the configuration context built on its own
// thread and handed to the components. Each shell adds only its transport
// and window.
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "config/configuration.h"
#include "config/deployment.h"

namespace veltrane {

struct HostOptions {
  NodeSettings node;
  Deployment deployment = Deployment::builtin();
  std::optional<std::string> ui_dir;  // pages from this folder instead of the embedded table
};

struct Host {
  std::unique_ptr<Application> app;
  Configuration config;
};

// Fails only when the node key cannot be made; a failing configuration ends
// the process as the start-up rules say.
Result<Host> assemble_host(ShellServices shell, HostOptions options);

// Deployment settings from a file given on the command line (--deployment),
// in place of the built-in ones; the error says which file and why.
Result<Deployment> read_deployment_file(const std::string& path);

// Builds the configuration context on a thread with an 8 MiB stack and waits
// for it.
Configuration build_configuration_on_context_thread(Deployment deployment, std::shared_ptr<const AssetSource> assets);

}  // namespace veltrane
