#pragma once
// The updater: check the endpoint, download with progress, verify the
// minisign signature against the configured key, install. Nothing unverified
// is ever put in place or run.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "core/router.h"
#include "ports/event_sink.h"
#include "ports/process_control.h"
#include "platform/update_installer.h"
#include "services/update_manifest.h"

namespace veltrane {

// The largest update downloaded; it goes to disk as it arrives, never to memory.
inline constexpr std::uint64_t kMaxUpdateBytes = 512ull << 20;

class UpdaterComponent {
 public:
  UpdaterComponent(EventSink& events, ProcessControl& process) : events_(events), process_(process) {}
  // The settings come from the configuration, which is built after the
  // components are registered.
  void configure(UpdaterSettings settings);

  Result<Json> check();
  Status download(int rid);
  Status install(int rid);

 private:
  struct Verified {
    std::filesystem::path file;  // the downloaded file, its signature verified
    UpdateKind kind;             // as the signature names it
  };
  struct Pending {
    UpdateOffer offer;
    std::optional<Verified> verified;
  };
  std::optional<UpdaterSettings> settings_;
  EventSink& events_;
  ProcessControl& process_;
  std::mutex mutex_;
  std::map<int, Pending> pending_;
  int next_rid_ = 1;
};

// The updater's commands: check, download, install, download_and_install.
void add_updater_commands(Router& router, UpdaterComponent& updater);

}  // namespace veltrane
