// The engine lease: one page at a time runs the node's engine; a holder that
// stops renewing loses it, and only a page asking at its full pace counts as
// one waiting to take over.
#include <gtest/gtest.h>

#include <chrono>

#include "node/engine_lease.h"

using namespace veltrane;
using namespace std::chrono_literals;

namespace {

using Clock = EngineLease::Clock;

TEST(EngineLease, OnePageHoldsItUntilItLapsesOrIsGivenUp) {
  EngineLease lease(6s);
  const Clock::time_point t = Clock::now();
  struct Step {
    const char* page;
    Clock::duration at;
    bool held;
    bool handover;
  };
  // Renewals every two seconds keep it; another page is refused meanwhile,
  // and takes it once the holder has been silent for the lease's length.
  const Step steps[] = {
      {"a", 0s, true, false}, {"b", 1s, false, false}, {"a", 2s, true, false}, {"b", 3s, false, false},
      {"a", 4s, true, false}, {"b", 9s, false, false}, {"b", 10s, true, true}, {"a", 11s, false, false},
      {"b", 12s, true, false},
  };
  for (const auto& step : steps) {
    const auto answer = lease.claim(step.page, t + step.at);
    EXPECT_EQ(answer.held, step.held) << step.page << " at " << std::chrono::duration_cast<std::chrono::seconds>(step.at).count();
    EXPECT_EQ(answer.handover, step.handover) << step.page;
  }
  EXPECT_TRUE(lease.held(t + 12s));
  lease.release("a");  // not the holder's: nothing
  EXPECT_TRUE(lease.held(t + 12s));
  lease.release("b");
  EXPECT_FALSE(lease.held(Clock::now() + 1ms));
  EXPECT_TRUE(lease.claim("a").held);
  EXPECT_FALSE(lease.claim("").held);
}

TEST(EngineLease, HowLongItHasBeenFree) {
  EngineLease lease(6s);
  const Clock::time_point t = Clock::now();
  EXPECT_GE(lease.free_for(t + 5s), 5s);  // never held: free since the program started
  lease.claim("a", t);
  EXPECT_EQ(lease.free_for(t + 5s), Clock::duration::zero());
  EXPECT_EQ(lease.free_for(t + 9s), 3s);  // lapsed at t + 6 s
}

TEST(EngineLease, OnlyAPageAskingAtItsFullPaceWaitsForIt) {
  EngineLease lease(6s);
  const Clock::time_point t = Clock::now();
  lease.claim("background", t);
  // A hidden tab whose timers are held back asks once a minute.
  for (auto at : {1s, 61s}) {
    lease.claim("background", t + at - 1s);
    lease.claim("hidden", t + at);
  }
  EXPECT_FALSE(lease.steadily_claimed(t + 62s));
  // An open page asks every two seconds.
  for (auto at : {64s, 66s, 68s}) {
    lease.claim("background", t + at - 1s);
    lease.claim("open", t + at);
  }
  EXPECT_TRUE(lease.steadily_claimed(t + 68s));
  EXPECT_FALSE(lease.steadily_claimed(t + 80s));
}

}  // namespace
