// Idle cost of a running, unpaused node: CPU seconds the process spends per
// minute of running (one SHA-256 and one event a second).
//   bench_node_idle [seconds]   (default 30; the figure is scaled to a minute)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "node/node_runtime.h"
#include "ports/event_sink.h"
#include "state/app_state.h"

using namespace veltrane;

namespace {
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class CountingSink final : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override { ++events; }
  std::atomic<int> events{0};
};
}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  auto state = AppState::create_with_fresh_node_key();
  if (!state) return 1;
  CountingSink sink;
  NodeRuntime node(**state, sink);
  const double cpu_before = cpu_seconds();
  const auto wall_before = std::chrono::steady_clock::now();
  node.start();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  node.stop();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double cpu = cpu_seconds() - cpu_before;
  std::printf("node idle: %d beats in %.1f s wall, %.6f CPU s => %.6f CPU seconds per minute of running\n",
              sink.events.load(), wall, cpu, cpu / wall * 60.0);
  return 0;
}
