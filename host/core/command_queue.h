#pragma once
// Runs command bodies one at a time, in arrival order, on one thread of their
// own, so that no shell's event loop waits for a long command.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace veltrane {

class CommandQueue {
 public:
  CommandQueue();
  ~CommandQueue();  // finishes the jobs already queued, then stops
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace veltrane
