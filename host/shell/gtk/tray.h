#pragma once
// The tray icon: an AppIndicator whose menu says how the node is and what
// the wallet holds, and shows the window, starts or stops the node, or
// quits. Whether a tray host shows it decides what closing the window does.
#include <libayatana-appindicator/app-indicator.h>

#include "app/tray_actions.h"

namespace veltrane {

class Tray {
 public:
  explicit Tray(TrayActions actions);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // True while a StatusNotifier host shows the icon.
  bool visible() const { return visible_; }
  // Reads the status again and updates the menu's texts (also every 5 s).
  void refresh();

 private:
  AppIndicator* indicator_ = nullptr;
  TrayActions actions_;
  GtkWidget* status_item_ = nullptr;
  GtkWidget* node_item_ = nullptr;
  guint refresh_timer_ = 0;
  bool visible_ = false;
};

}  // namespace veltrane
