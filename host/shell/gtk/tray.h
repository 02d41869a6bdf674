#pragma once
// The tray icon: an AppIndicator whose menu shows and focuses the window, or
// quits. Whether a tray host shows it decides what closing the window does.
#include <libayatana-appindicator/app-indicator.h>

#include <functional>

namespace veltrane {

class Tray {
 public:
  Tray(std::function<void()> show_window, std::function<void()> quit);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // True while a StatusNotifier host shows the icon.
  bool visible() const { return visible_; }

 private:
  AppIndicator* indicator_ = nullptr;
  std::function<void()> show_window_;
  std::function<void()> quit_;
  bool visible_ = false;
};

}  // namespace veltrane
