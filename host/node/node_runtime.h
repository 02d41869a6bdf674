#pragma once
// The node runtime: a worker thread that, while running and not paused, beats
// about once a second, makes one proof-of-work attempt per beat and announces
// "node:tick" and, for a qualifying attempt, a signed "node:proof".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "node/proof.h"
#include "ports/event_sink.h"
#include "state/app_state.h"

namespace veltrane {

struct NodeSettings {
  std::chrono::milliseconds beat{1000};
  std::chrono::milliseconds pause_poll{250};
  std::string difficulty{kProofDifficulty};  // tests lower it to produce proofs quickly
};

class NodeRuntime {
 public:
  NodeRuntime(AppState& state, EventSink& events, NodeSettings settings = {});
  ~NodeRuntime();  // stops and joins every worker
  NodeRuntime(const NodeRuntime&) = delete;
  NodeRuntime& operator=(const NodeRuntime&) = delete;

  void start();
  void stop();
  void pause();
  void resume();

  bool running() const;
  bool paused() const;
  // Workers whose threads have not finished yet (for tests and diagnostics).
  int live_workers() const;

 private:
  // The two flags, each behind its own lock, shared with the workers. The
  // generation lets a stop followed at once by a start end the old worker
  // even though it never saw the running flag cleared.
  struct Flags {
    mutable std::mutex running_mutex;
    bool running = false;
    mutable std::mutex paused_mutex;
    bool paused = false;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<int> live_workers{0};
    // Only for waking sleeping workers early; guards no flag.
    std::mutex sleep_mutex;
    std::condition_variable wake;
  };

  void worker_loop(std::uint64_t generation);
  bool still_current(std::uint64_t generation) const;
  void sleep_unless_replaced(std::chrono::milliseconds d, std::uint64_t generation);
  void announce_proof(const std::string& hash);
  void bump_generation();

  AppState& state_;
  EventSink& events_;
  const NodeSettings settings_;
  std::shared_ptr<Flags> flags_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::mutex threads_mutex_;
  std::vector<Worker> workers_;
  bool shutting_down_ = false;
};

}  // namespace veltrane
