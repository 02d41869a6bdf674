#include "platform/stop_requests.h"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace veltrane {
namespace {

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

// Every thread started after this blocks the signals too; one thread takes
// them with sigwait.
void hold_stop_requests() {
  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void route_stop_requests(std::function<void()> stop) {
  std::thread([stop = std::move(stop)] {
    const sigset_t signals = stop_signals();
    for (;;) {
      int sig = 0;
      if (sigwait(&signals, &sig) == 0) stop();
    }
  }).detach();
}

}  // namespace veltrane
