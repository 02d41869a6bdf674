#pragma once
// A fixed set of helper threads kept for the life of their owner, so that
// repeated parallel work (every storage index) does not start threads anew,
// and memory the C allocator keeps per thread stays with the same few threads.
// The threads start on first use.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrane {

class WorkerPool {
 public:
  // helpers: threads besides the caller's (0: one fewer than the cores).
  explicit WorkerPool(unsigned helpers = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `work` on up to `workers` threads at once (the caller's among them)
  // and returns when every run has returned. One run at a time per pool.
  void run_on_all(const std::function<void()>& work, unsigned workers);
  unsigned size() const { return helpers_ + 1; }

 private:
  void helper_loop();

  const unsigned helpers_;
  std::mutex run_mutex_;  // one run at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* work_ = nullptr;
  std::uint64_t generation_ = 0;
  unsigned wanted_ = 0;   // helpers still to join the current run
  unsigned running_ = 0;  // helpers inside the current run
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace veltrane
