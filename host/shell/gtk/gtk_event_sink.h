#pragma once
// Host events to the window's page: emitted from any thread, delivered on the
// GTK main thread.
#include <atomic>

#include "ports/event_sink.h"

namespace veltrane {

class MainWindow;

class GtkEventSink final : public EventSink {
 public:
  void attach(MainWindow* window) { window_.store(window); }
  void emit(const std::string& name, const std::string& payload_json) override;

 private:
  std::atomic<MainWindow*> window_{nullptr};
};

}  // namespace veltrane
