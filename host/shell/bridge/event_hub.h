#pragma once
// Fans host events out to every open event stream of the headless bridge.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ports/event_sink.h"

namespace veltrane {

class EventHub final : public EventSink {
 public:
  // One open event stream: a queue of server-sent event messages.
  class Stream {
   public:
    // Waits up to timeout for messages; empty when none came or the hub closed.
    std::string take(std::chrono::milliseconds timeout);
    bool closed() const;

   private:
    friend class EventHub;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> messages_;
    bool closed_ = false;
  };

  void emit(const std::string& name, const std::string& payload_json) override;
  std::shared_ptr<Stream> open();
  void close_all();

 private:
  static constexpr std::size_t kMaxQueued = 1000;  // a stalled reader loses the oldest
  std::mutex mutex_;
  std::vector<std::weak_ptr<Stream>> streams_;
  bool closed_ = false;
};

}  // namespace veltrane
