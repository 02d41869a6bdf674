#pragma once
// The Windows desktop program: the host and its bridge on loopback, a
// notification-area icon, and the pages in an application window (see
// app_window.h). Closing the window leaves the node running in the tray;
// Quit ends both.
#include <string>
#include <vector>

namespace veltrane {

int run_windows_desktop(const std::vector<std::string>& args);

}  // namespace veltrane
