#include "shell/bridge/event_hub.h"

#include <algorithm>

namespace veltrane {

std::string EventHub::Stream::take(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [&] { return closed_ || !messages_.empty(); });
  std::string out;
  while (!messages_.empty()) {
    out += messages_.front();
    messages_.pop_front();
  }
  return out;
}

bool EventHub::Stream::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void EventHub::emit(const std::string& name, const std::string& payload_json) {
  const std::string message = "event: " + name + "\ndata: " + payload_json + "\n\n";
  std::lock_guard lock(mutex_);
  std::erase_if(streams_, [](const std::weak_ptr<Stream>& w) { return w.expired(); });
  for (const auto& weak : streams_) {
    auto stream = weak.lock();
    if (!stream) continue;
    {
      std::lock_guard s(stream->mutex_);
      if (stream->messages_.size() >= kMaxQueued) stream->messages_.pop_front();
      stream->messages_.push_back(message);
    }
    stream->ready_.notify_all();
  }
}

std::shared_ptr<EventHub::Stream> EventHub::open() {
  auto stream = std::make_shared<Stream>();
  std::lock_guard lock(mutex_);
  stream->closed_ = closed_;
  streams_.push_back(stream);
  return stream;
}

void EventHub::close_all() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& weak : streams_) {
    if (auto stream = weak.lock()) {
      {
        std::lock_guard s(stream->mutex_);
        stream->closed_ = true;
      }
      stream->ready_.notify_all();
    }
  }
}

}  // namespace veltrane
