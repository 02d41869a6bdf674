/*
 * Makes proof attempts on a background thread and steers it through shared flags alone. At the top
 * of every round the worker reads the running flag, its generation and the paused flag; it then
 * hashes one fresh nonce, announces a qualifying hash, emits a tick and sleeps. Raising the
 * generation both retires older workers and cuts their sleep short, so stop returns without
 * joining. The join is left to a later start or to the destructor.
 */
#include "node/node_runtime.h"

#include "core/json.h"

#include "core/fatal.h"
#include "crypto/base64.h"
#include "crypto/random.h"
#include "node/proof.h"

namespace veltrane {

NodeRuntime::NodeRuntime(AppState& state, EventSink& events, NodeSettings settings)
    : state_(state), events_(events), settings_(std::move(settings)), flags_(std::make_shared<Flags>()) {}

NodeRuntime::~NodeRuntime() {
  {
    std::lock_guard lock(flags_->running_mutex);
    flags_->running = false;
  }
  // Comes before the joins because it wakes sleeping workers; without it each join could last a
  // whole beat.
  bump_generation();
  std::lock_guard lock(threads_mutex_);
  shutting_down_ = true;
  for (auto& w : workers_) w.thread.join();
}

void NodeRuntime::start() {
  {
    std::lock_guard lock(flags_->running_mutex);
    if (flags_->running) return;
    flags_->running = true;
  }
  bump_generation();
  const std::uint64_t generation = flags_->generation.load();
  std::lock_guard lock(threads_mutex_);
  if (shutting_down_) return;
  // Threads of workers that have ended are reaped here; the rest keep running
  // on their own and notice the new generation at their next check.
  std::erase_if(workers_, [](Worker& w) {
    // The flag is the thread's last store, so the join below waits only for the thread to exit,
    // not for a round.
    if (!w.finished->load()) return false;
    w.thread.join();
    return true;
  });
  try {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Counted before the thread exists, so its own decrement cannot run first and take the count
    // below zero.
    flags_->live_workers.fetch_add(1);
    std::thread thread([this, generation, finished] {
      worker_loop(generation);
      flags_->live_workers.fetch_sub(1);
      finished->store(true);
    });
    workers_.push_back(Worker{std::move(thread), std::move(finished)});
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

void NodeRuntime::stop() {
  {
    std::lock_guard lock(flags_->running_mutex);
    flags_->running = false;
  }
  bump_generation();
}

void NodeRuntime::pause() {
  std::lock_guard lock(flags_->paused_mutex);
  flags_->paused = true;
}

void NodeRuntime::resume() {
  std::lock_guard lock(flags_->paused_mutex);
  flags_->paused = false;
}

bool NodeRuntime::running() const {
  std::lock_guard lock(flags_->running_mutex);
  return flags_->running;
}

bool NodeRuntime::paused() const {
  std::lock_guard lock(flags_->paused_mutex);
  return flags_->paused;
}

int NodeRuntime::live_workers() const { return flags_->live_workers.load(); }

void NodeRuntime::bump_generation() {
  {
    // The increment needs the sleepers' lock: made between a sleeper's check and its wait, it
    // would be missed and the sleep would run its full length.
    std::lock_guard lock(flags_->sleep_mutex);
    flags_->generation.fetch_add(1);
  }
  flags_->wake.notify_all();
}

bool NodeRuntime::still_current(std::uint64_t generation) const { return flags_->generation.load() == generation; }

void NodeRuntime::sleep_unless_replaced(std::chrono::milliseconds d, std::uint64_t generation) {
  std::unique_lock lock(flags_->sleep_mutex);
  // Only a new generation ends the wait early. Resume does not notify, so a paused worker notices
  // it at its next poll, up to 250 ms later by default.
  flags_->wake.wait_for(lock, d, [&] { return !still_current(generation); });
}

void NodeRuntime::worker_loop(std::uint64_t generation) {
  for (;;) {
    {
      std::lock_guard lock(flags_->running_mutex);
      if (!flags_->running) return;
    }
    if (!still_current(generation)) return;  // a later start owns the node now
    bool paused;
    {
      // Copied out so the lock is free during the sleep; otherwise resume would block until the
      // poll ended.
      std::lock_guard lock(flags_->paused_mutex);
      paused = flags_->paused;
    }
    if (paused) {
      sleep_unless_replaced(settings_.pause_poll, generation);
      continue;
    }
    auto nonce = random_u64();
    if (!nonce) fatal("the operating system's random generator failed");
    const std::string hash = proof_hash(proof_input(std::chrono::system_clock::now(), *nonce));
    // With the default five zeros one hash in 16^5 = 1,048,576 qualifies on average, about twelve
    // days of one-second beats.
    if (meets_difficulty(hash, settings_.difficulty)) announce_proof(hash);
    events_.emit("node:tick", "null");
    sleep_unless_replaced(settings_.beat, generation);
  }
}

void NodeRuntime::announce_proof(const std::string& hash) {
  state_.with_node_key([&](const SigningKey& key) {
    // The signature covers the hexadecimal text of the hash, not the 32 raw bytes, so a verifier
    // must check it against the "proof" string as sent.
    auto signature = key.sign(as_bytes(hash));
    if (!signature) fatal("signing a proof with the node key failed");
    Json payload;
    payload["proof"] = hash;
    payload["publicKey"] = base64_encode(key.public_key());
    payload["signature"] = base64_encode(*signature);
    events_.emit("node:proof", payload.dump());
  });
}

}  // namespace veltrane
