#pragma once
// Which page runs the node's engine. Its duties (heartbeats, the registry
// record, forwarding proofs, accrual) must run in exactly one page however
// many are open: two would double every heartbeat and every reward. A page
// claims the lease and renews it every couple of seconds; a holder that
// stops renewing (closed, crashed, asleep) loses it once it lapses, and the
// next page to claim takes over.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

namespace veltrane {

class EngineLease {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLength{6};

  struct Answer {
    bool held = false;      // the claiming page holds the lease now
    bool handover = false;  // another page held it before, in this run of the program
  };

  explicit EngineLease(Clock::duration length = kLength) : length_(length) {}

  // Grants or renews the lease to `page` when it is free, lapsed or already
  // that page's.
  Answer claim(const std::string& page, Clock::time_point now = Clock::now());
  // Gives the lease up at once (a page that stops the node or closes).
  void release(const std::string& page);
  // Whether some page holds it at `now`.
  bool held(Clock::time_point now = Clock::now()) const;
  // Whether a page other than the holder has asked for it steadily (at its
  // pace of one claim every two seconds) lately: a page of the person's own
  // is open and would take over. A page whose timers are held back (a hidden
  // tab) asks far less often and does not count.
  bool steadily_claimed(Clock::time_point now = Clock::now()) const;
  // How long it has been free at `now` (zero while held; since the program
  // started when it was never held).
  Clock::duration free_for(Clock::time_point now = Clock::now()) const;

 private:
  const Clock::duration length_;
  const Clock::time_point started_ = Clock::now();
  mutable std::mutex mutex_;
  std::string holder_;
  Clock::time_point until_{};
  bool ever_held_ = false;
  std::deque<Clock::time_point> refusals_;  // claims refused lately
};

}  // namespace veltrane
