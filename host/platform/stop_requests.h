#pragma once
// Requests from outside to end the program (Ctrl+C, a termination signal,
// the console closing), taken so that it ends cleanly.
#include <functional>

namespace veltrane {

// From here on such a request no longer ends the program at once (until it
// is routed, it is held). Call before other threads start.
void hold_stop_requests();
// Each request calls `stop`, from a thread of its own.
void route_stop_requests(std::function<void()> stop);

}  // namespace veltrane
