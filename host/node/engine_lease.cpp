/*
 * One mutex guards the holder, its deadline and the recent refusals. A granted claim moves the
 * deadline, and nothing runs when it passes: the queries compare the time with it, so a lapsed
 * holder's name stays until a release or another page's claim.
 */
#include "node/engine_lease.h"

namespace veltrane {
namespace {

// Three refused claims within eight seconds: a page asking at its full pace.
constexpr std::size_t kSteadyClaims = 3;
constexpr std::chrono::seconds kSteadyWindow{8};

}  // namespace

EngineLease::Answer EngineLease::claim(const std::string& page, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (page.empty()) return {};
  const bool lapsed = holder_.empty() || now >= until_;
  if (holder_ != page && !lapsed) {
    refusals_.push_back(now);
    while (refusals_.size() > kSteadyClaims) refusals_.pop_front();
    return {};
  }
  Answer answer{true, false};
  if (holder_ != page) {
    answer.handover = ever_held_;
    holder_ = page;
    ever_held_ = true;
    // Refusals under the former holder must not count against the new one.
    refusals_.clear();
  }
  until_ = now + length_;
  return answer;
}

void EngineLease::release(const std::string& page) {
  std::lock_guard lock(mutex_);
  // A late release from a former holder must not end the present one's lease.
  if (page.empty() || holder_ != page) return;
  holder_.clear();
  until_ = Clock::now();
}

bool EngineLease::steadily_claimed(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  // Refusals at 0, 2 and 4 s count as steady until 8 s.
  return refusals_.size() >= kSteadyClaims && now - refusals_.front() <= kSteadyWindow;
}

bool EngineLease::held(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  return !holder_.empty() && now < until_;
}

EngineLease::Clock::duration EngineLease::free_for(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  // Claimed at 10 s for 6 s, the lease lapses at 16, so at 20 it has been free for 4.
  const Clock::time_point since = ever_held_ ? until_ : started_;
  if (!holder_.empty() && now < until_) return Clock::duration::zero();
  return now > since ? now - since : Clock::duration::zero();
}

}  // namespace veltrane
