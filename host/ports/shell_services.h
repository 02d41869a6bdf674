#pragma once
// What a shell backend lends the core: its event sink, the system opener,
// its dialogs (the folder picker among them) and process control.
#include "ports/dialogs.h"
#include "ports/event_sink.h"
#include "ports/process_control.h"
#include "ports/system_opener.h"

namespace veltrane {

struct ShellServices {
  EventSink& events;
  SystemOpener& opener;
  Dialogs& dialogs;
  ProcessControl& process;
};

}  // namespace veltrane
