/*
 * Hands one callable to the caller and to parked helpers; a new generation number, published under
 * the mutex, tells helpers that a run is open.
 */
#include "core/worker_pool.h"

#include <algorithm>

namespace veltrane {

// hardware_concurrency may answer 0; the floor of 1 keeps the subtraction from wrapping.
WorkerPool::WorkerPool(unsigned helpers)
    : helpers_(helpers != 0 ? helpers : std::max(1u, std::thread::hardware_concurrency()) - 1) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, or a helper about to wait could miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::run_on_all(const std::function<void()>& work, unsigned workers) {
  std::lock_guard one_run(run_mutex_);
  const unsigned helpers = std::min(helpers_, workers == 0 ? 0 : workers - 1);
  {
    std::lock_guard lock(mutex_);
    while (threads_.size() < helpers) threads_.emplace_back([this] { helper_loop(); });
    work_ = &work;
    wanted_ = helpers;
    ++generation_;
  }
  wake_.notify_all();
  work();
  std::unique_lock lock(mutex_);
  // Helpers that had not yet started are not waited for: the work is done.
  wanted_ = 0;
  done_.wait(lock, [&] { return running_ == 0; });
  work_ = nullptr;
}

void WorkerPool::helper_loop() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && wanted_ > 0); });
    if (stopping_) return;
    // Remembering the generation keeps a fast helper from joining the same run twice.
    seen = generation_;
    --wanted_;
    ++running_;
    const auto* work = work_;
    lock.unlock();
    (*work)();
    lock.lock();
    if (--running_ == 0) done_.notify_all();
  }
}

}  // namespace veltrane
