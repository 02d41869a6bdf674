#pragma once
// Fans host events out to every open event stream of the headless bridge.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ports/event_sink.h"
#include "shell/bridge/http_server.h"

namespace veltrane {

class EventHub final : public EventSink {
 public:
  // One open event stream: a queue of server-sent event messages, written
  // out by the server as they come.
  class Stream final : public http::StreamSource {
   public:
    std::string take_pending() override;
    bool ended() const override;
    void on_ready(std::function<void()> wake) override;

   private:
    friend class EventHub;
    void push(const std::string& message);
    void end();

    mutable std::mutex mutex_;
    std::function<void()> wake_;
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
