#pragma once
// The window the pages show in. Without the WebView2 SDK they open in a
// browser's application window (browser_app_window.h); a WebView2 window
// takes its place behind this same interface.
#include <string>

namespace veltrane {

class AppWindow {
 public:
  virtual ~AppWindow() = default;
  // Brings the window with the pages at this address up, or opens one.
  virtual void show(const std::string& address) = 0;
  // Closes the window (Quit). Closing it by hand leaves the node running.
  virtual void close() = 0;
};

}  // namespace veltrane
