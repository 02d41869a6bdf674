/*
 * Queues emitted events, as server-sent event text, on the streams still alive and wakes their
 * readers through registered callbacks. The hub holds weak references, so the holder of the
 * pointer from open() owns the stream, and dropping it unsubscribes. Wakes from emit() and
 * close_all() run under the hub's mutex, so a callback must not call the hub.
 */
#include "shell/bridge/event_hub.h"

#include <algorithm>

namespace veltrane {

std::string EventHub::Stream::take_pending() {
  std::lock_guard lock(mutex_);
  std::string out;
  while (!messages_.empty()) {
    out += messages_.front();
    messages_.pop_front();
  }
  return out;
}

bool EventHub::Stream::ended() const {
  std::lock_guard lock(mutex_);
  return closed_ && messages_.empty();
}

void EventHub::Stream::on_ready(std::function<void()> wake) {
  bool pending = false;
  {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    pending = closed_ || !messages_.empty();
  }
  if (pending) wake_();
}

void EventHub::Stream::push(const std::string& message) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (messages_.size() >= kMaxQueued) messages_.pop_front();
    messages_.push_back(message);
    // Copied so that it runs after the unlock: the callback may then call take_pending() or
    // ended(), which lock the same mutex.
    wake = wake_;
  }
  if (wake) wake();
}

void EventHub::Stream::end() {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    wake = wake_;
  }
  if (wake) wake();
}

void EventHub::emit(const std::string& name, const std::string& payload_json) {
  const std::string message = "event: " + name + "\ndata: " + payload_json + "\n\n";
  std::lock_guard lock(mutex_);
  std::erase_if(streams_, [](const std::weak_ptr<Stream>& w) { return w.expired(); });
  for (const auto& weak : streams_)
    if (auto stream = weak.lock()) stream->push(message);
}

std::shared_ptr<EventHub::Stream> EventHub::open() {
  auto stream = std::make_shared<Stream>();
  std::lock_guard lock(mutex_);
  // Read under the hub's mutex, so a stream opened after close_all() starts out closed.
  stream->closed_ = closed_;
  streams_.push_back(stream);
  return stream;
}

void EventHub::close_all() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& weak : streams_)
    if (auto stream = weak.lock()) stream->end();
}

}  // namespace veltrane
