#pragma once
// The headless shell services, for tests that build the whole host.
#include <memory>

#include "app/application.h"
#include "platform/process.h"
#include "shell/headless_services.h"

namespace veltrane::testing {

struct HeadlessShell {
  NullEventSink events;
  RecordingOpener opener;
  PresetFolderPicker picker;
  ThisProcess process{{"host_tests"}};
  ShellServices services() { return ShellServices{events, opener, picker, process}; }
  std::unique_ptr<Application> make_app() { return std::move(Application::create(services()).value()); }
};

}  // namespace veltrane::testing
