#include "platform/stop_requests.h"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace veltrane {
namespace {

std::mutex routed_mutex;
std::function<void()> routed;
bool requested = false;

// The system calls this on a thread of its own. For a closing console or a
// logoff the program has a few seconds: it waits for the clean end there.
BOOL WINAPI on_control(DWORD kind) {
  std::function<void()> stop;
  {
    std::lock_guard lock(routed_mutex);
    requested = true;
    stop = routed;
  }
  if (stop) stop();
  if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT)
    std::this_thread::sleep_for(std::chrono::seconds(4));
  return TRUE;
}

}  // namespace

void hold_stop_requests() { SetConsoleCtrlHandler(on_control, TRUE); }

void route_stop_requests(std::function<void()> stop) {
  bool already = false;
  {
    std::lock_guard lock(routed_mutex);
    routed = stop;
    already = requested;
  }
  if (already) std::thread(std::move(stop)).detach();
}

}  // namespace veltrane
