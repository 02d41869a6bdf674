/*
 * Holds at most one block of pages for reuse. take hands out the kept block when its size matches
 * exactly and maps new pages otherwise; give_back puts a block into the empty slot or unmaps it. A
 * background thread, started by the first block kept, unmaps the slot's block once it is due, and
 * one mutex guards the slot.
 */
#include "wallet/derivation_memory.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/page_memory.h"

namespace veltrane::derivation_memory {
namespace {

using Clock = std::chrono::steady_clock;

// The one block kept between derivations, and the thread that hands it back
// once it has lain unused for kKeepSeconds.
class Keeper {
 public:
  ~Keeper() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    // The lock is released by now, since the thread needs it to leave its wait. Joining before the
    // unmap keeps the thread from touching the same block.
    changed_.notify_all();
    if (releaser_.joinable()) releaser_.join();
    if (kept_) unmap_pages(kept_, kept_bytes_);
  }

  std::uint8_t* take(std::size_t bytes) {
    {
      std::lock_guard lock(m_);
      if (kept_ && kept_bytes_ == bytes) {
        std::uint8_t* memory = kept_;
        // Emptying the slot makes the caller the owner; a concurrent caller then maps its own.
        kept_ = nullptr;
        return memory;
      }
    }
    return map_pages(bytes);
  }

  void give_back(std::uint8_t* memory, std::size_t bytes) {
    std::uint8_t* surplus = memory;
    std::size_t surplus_bytes = bytes;
    {
      std::lock_guard lock(m_);
      if (!kept_ && !stopping_) {
        kept_ = memory;
        kept_bytes_ = bytes;
        returned_ = Clock::now();
        surplus = nullptr;
        if (!releaser_.joinable()) releaser_ = std::thread([this] { release_when_unused(); });
      }
    }
    changed_.notify_all();
    if (surplus) unmap_pages(surplus, surplus_bytes);
  }

  bool keeping() {
    std::lock_guard lock(m_);
    return kept_ != nullptr;
  }

 private:
  void release_when_unused() {
    std::unique_lock lock(m_);
    while (!stopping_) {
      if (!kept_) {
        changed_.wait(lock);
        continue;
      }
      // Worked out anew after each wake: a block kept at second 0, taken at 2 and returned at 3 is
      // due at 8, not 5.
      const auto due = returned_ + std::chrono::seconds(kKeepSeconds);
      if (Clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      unmap_pages(kept_, kept_bytes_);
      kept_ = nullptr;
    }
  }

  std::mutex m_;
  std::condition_variable changed_;
  std::uint8_t* kept_ = nullptr;
  std::size_t kept_bytes_ = 0;
  Clock::time_point returned_;
  bool stopping_ = false;
  std::thread releaser_;
};

Keeper& keeper() {
  static Keeper instance;
  return instance;
}

}  // namespace

std::uint8_t* take(std::size_t bytes) { return keeper().take(bytes); }
void give_back(std::uint8_t* memory, std::size_t bytes) { keeper().give_back(memory, bytes); }
bool keeping() { return keeper().keeping(); }

}  // namespace veltrane::derivation_memory
