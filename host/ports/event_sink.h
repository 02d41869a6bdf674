#pragma once
// How host events leave the core: every shell backend implements one sink and
// delivers each event to all of its pages. emit() may be called from any thread.
#include <string>

namespace veltrane {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // payload_json is the event's payload as JSON text ("null" for none).
  virtual void emit(const std::string& name, const std::string& payload_json) = 0;
};

// A sink that drops everything (tools and tests that do not listen).
class NullEventSink final : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override {}
};

}  // namespace veltrane
