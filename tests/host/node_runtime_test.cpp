// The node worker: flags, beats, proofs.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "core/json.h"
#include "crypto/base64.h"
#include "node/node_runtime.h"
#include "node/proof.h"

using namespace veltrane;
using namespace std::chrono_literals;

namespace {

// The worker emits from its own thread while the test reads, so the mutex guards the list.
class RecordingSink final : public EventSink {
 public:
  void emit(const std::string& name, const std::string& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(name, payload);
  }
  // Returns a copy, so a test can walk it without the lock while the worker goes on adding.
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Takes the lock through events(); holding it here as well would deadlock, as std::mutex is not
  // recursive.
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events()) n += e.first == name;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

// Polls every 5 ms and returns as soon as the condition holds, so the limit costs time only on
// failure.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 5s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look, for a condition that came true during the final sleep.
  return pred();
}

// The first value is the time between beats, the last the prefix a proof's hash must have. Five
// zeros come up once in 16^5 = 1,048,576 hashes, so tests with this prefix can expect ticks
// without proofs.
constexpr NodeSettings kFast{20ms, 20ms, "00000"};

// Each test makes its NodeRuntime as a local, so the node is destroyed before the state and the
// sink it was given.
struct NodeFixture : ::testing::Test {
  std::unique_ptr<AppState> state = std::move(AppState::create_with_fresh_node_key().value());
  RecordingSink sink;
};

}  // namespace

TEST_F(NodeFixture, StartTwiceRunsOneWorker) {
  NodeRuntime node(*state, sink, kFast);
  node.start();
  node.start();
  EXPECT_TRUE(node.running());
  EXPECT_EQ(node.live_workers(), 1);
  ASSERT_TRUE(eventually([&] { return sink.count("node:tick") >= 3; }));
  for (const auto& [name, payload] : sink.events()) {
    EXPECT_EQ(name, "node:tick");
    EXPECT_EQ(payload, "null");
  }
}

TEST_F(NodeFixture, PauseBeforeStartIdlesUntilResume) {
  NodeRuntime node(*state, sink, kFast);
  node.pause();
  node.start();
  // About seven beats of 20 ms, enough for a worker that ignored the pause to show itself.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(sink.count("node:tick"), 0);
  EXPECT_EQ(node.live_workers(), 1);
  node.resume();
  EXPECT_TRUE(eventually([&] { return sink.count("node:tick") >= 2; }));
}

TEST_F(NodeFixture, StopWhilePausedEndsTheWorkerAndKeepsThePause) {
  NodeRuntime node(*state, sink, NodeSettings{1000ms, 250ms, "00000"});
  node.pause();
  node.start();
  std::this_thread::sleep_for(50ms);
  node.stop();
  // The limit is well below the 1000 ms beat, so a paused worker must notice the stop without
  // sleeping a whole beat.
  EXPECT_TRUE(eventually([&] { return node.live_workers() == 0; }, 400ms));
  EXPECT_TRUE(node.paused());
  EXPECT_FALSE(node.running());
  node.start();  // starts idle: the pause flag is untouched
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sink.count("node:tick"), 0);
}

TEST_F(NodeFixture, StopThenStartAtOnceLeavesOneWorkerBeating) {
  NodeRuntime node(*state, sink, NodeSettings{200ms, 250ms, "00000"});
  node.start();
  ASSERT_TRUE(eventually([&] { return sink.count("node:tick") >= 1; }));
  for (int i = 0; i < 5; ++i) {
    node.stop();
    node.start();
  }
  // Stopped workers may still be winding down after the loop, so the count is waited for rather
  // than checked at once.
  EXPECT_TRUE(eventually([&] { return node.live_workers() == 1; }, 1s));
  // One worker beats every 200 ms: over 1 s about 5 ticks, never twice that.
  const int before = sink.count("node:tick");
  std::this_thread::sleep_for(1000ms);
  const int ticks = sink.count("node:tick") - before;
  // Two ticks either way allow for uneven sleeps, yet stay below the 10 or so that two workers
  // would make.
  EXPECT_GE(ticks, 3);
  EXPECT_LE(ticks, 7);
}

TEST_F(NodeFixture, StopEndsAWorkingWorkerWithoutWaitingForItsBeat) {
  NodeRuntime node(*state, sink, NodeSettings{1000ms, 250ms, "00000"});
  node.start();
  ASSERT_TRUE(eventually([&] { return sink.count("node:tick") == 1; }));
  node.stop();
  EXPECT_TRUE(eventually([&] { return node.live_workers() == 0; }, 1100ms));
}

TEST_F(NodeFixture, TicksComeAboutOncePerBeat) {
  NodeRuntime node(*state, sink, NodeSettings{100ms, 250ms, "00000"});
  node.start();
  std::this_thread::sleep_for(1050ms);
  node.stop();
  const int ticks = sink.count("node:tick");
  // Beats at 0, 100, up to 1000 ms would make 11 ticks. Late wake-ups can only lose some, so the
  // range reaches further down than up.
  EXPECT_GE(ticks, 8);  // the first beat comes at once, then one every ~100 ms
  EXPECT_LE(ticks, 12);
}

TEST_F(NodeFixture, ProofPayloadIsSignedByTheNodeKeyBeforeItsTick) {
  NodeRuntime node(*state, sink, NodeSettings{20ms, 20ms, "0"});  // one beat in 16 qualifies
  node.start();
  // At one in 16, three proofs take about 48 beats, roughly a second at 20 ms; the long limit
  // covers an unlucky run.
  ASSERT_TRUE(eventually([&] { return sink.count("node:proof") >= 3; }, 10s));
  node.stop();
  const std::string node_key = state->with_node_key([](const SigningKey& k) { return base64_encode(k.public_key()); });
  // One copy for the whole loop, so i and i + 1 point into the same list.
  const auto events = sink.events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].first != "node:proof") continue;
    ASSERT_LT(i + 1, events.size());
    EXPECT_EQ(events[i + 1].first, "node:tick");  // the proof comes first within its beat
    const std::string& text = events[i].second;
    // Fixes the order of the fields and the absence of spaces as well. The lengths follow from the
    // data: a 32-byte hash is 64 hex digits, the first being the required zero; a 32-byte key is
    // 43 base64 characters and one "="; a 64-byte signature is 86 and two.
    EXPECT_TRUE(std::regex_match(
        text, std::regex(
                  R"(\{"proof":"0[0-9a-f]{63}","publicKey":"[A-Za-z0-9+/]{43}=","signature":"[A-Za-z0-9+/]{86}=="\})")))
        << text;
    const Json p = Json::parse(text);
    EXPECT_EQ(p["publicKey"], node_key);
    Ed25519PublicKey pk{};
    auto raw_pk = base64_decode(p["publicKey"].get<std::string>());
    std::copy(raw_pk->begin(), raw_pk->end(), pk.begin());
    const std::string proof = p["proof"];
    // The signature is over the hash's hex text, not its 32 raw bytes, and one added space already
    // breaks it.
    EXPECT_TRUE(ed25519_verify(pk, as_bytes(proof), *base64_decode(p["signature"].get<std::string>())));
    EXPECT_FALSE(ed25519_verify(pk, as_bytes(proof + " "), *base64_decode(p["signature"].get<std::string>())));
  }
}

TEST(ProofText, TimeFractionHasThreeSixOrNineDigitsOnlyWhenNeeded) {
  using namespace std::chrono;
  const auto base = sys_days{year{2026} / 3 / 1} + hours{14} + minutes{5} + seconds{9};
  // The fraction takes the shortest of 3, 6 or 9 digits that loses nothing: 1500 us does not fit
  // in milliseconds, so it reads .001500 with its zeros kept. A whole second has no fraction at
  // all.
  const std::pair<nanoseconds, const char*> cases[] = {
      {0ns, "2026-03-01 14:05:09 UTC"},           {500ms, "2026-03-01 14:05:09.500 UTC"},
      {1ms, "2026-03-01 14:05:09.001 UTC"},       {1500us, "2026-03-01 14:05:09.001500 UTC"},
      {7us, "2026-03-01 14:05:09.000007 UTC"},    {123456789ns, "2026-03-01 14:05:09.123456789 UTC"},
      {1ns, "2026-03-01 14:05:09.000000001 UTC"},
  };
  for (const auto& [offset, text] : cases)
    EXPECT_EQ(proof_time_text(time_point_cast<system_clock::duration>(base + offset)), text);
  // The calendar itself: a leap day, the epoch, and a moment before it.
  const std::pair<system_clock::time_point, const char*> dates[] = {
      {sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{59}, "2024-02-29 23:59:59 UTC"},
      {system_clock::time_point{}, "1970-01-01 00:00:00 UTC"},
      {time_point_cast<system_clock::duration>(sys_days{year{1970} / 1 / 1} - 500ms), "1969-12-31 23:59:59.500 UTC"},
  };
  // Half a second before the epoch must round down to 23:59:59 and then add .500. Rounding towards
  // zero would give 00:00:00 of the next day and a negative fraction.
  for (const auto& [moment, text] : dates) EXPECT_EQ(proof_time_text(moment), text);
  EXPECT_EQ(proof_input(time_point_cast<system_clock::duration>(base + 500ms), 42),
            "veltrane:2026-03-01 14:05:09.500 UTC:42");
  // The largest 64-bit unsigned number, which would read as -1 if it were treated as signed on the
  // way.
  EXPECT_EQ(proof_input(time_point_cast<system_clock::duration>(base), 18446744073709551615ull),
            "veltrane:2026-03-01 14:05:09 UTC:18446744073709551615");
}

TEST(ProofText, HashAndDifficulty) {
  // sha256("abc")
  EXPECT_EQ(proof_hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(meets_difficulty("00000abc", kProofDifficulty));
  // Four zeros are one short, though more zeros follow later: just the start of the hash counts.
  EXPECT_FALSE(meets_difficulty("0000f000", kProofDifficulty));
  // Shorter than the prefix, so it fails even though all its characters match.
  EXPECT_FALSE(meets_difficulty("0000", kProofDifficulty));
}
