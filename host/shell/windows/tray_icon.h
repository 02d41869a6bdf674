#pragma once
// The notification-area icon: its menu says how the node is and what the
// wallet holds, and shows the window, starts or stops the node, or quits.
// Clicking the icon shows the window. Its messages arrive at the owner
// window, which hands them to handle().
#include <windows.h>

#include <string>

#include "app/tray_actions.h"

namespace veltrane {

class TrayIcon {
 public:
  TrayIcon(HWND owner, HICON icon, TrayActions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // True once the notification area has taken the icon.
  bool visible() const { return visible_; }
  // The icon's own messages and the taskbar's restart; true when it was one.
  bool handle(UINT message, WPARAM wparam, LPARAM lparam);
  // Sets the tooltip from the status again.
  void refresh();
  // A notification from the icon; it does not wait for anyone to read it.
  void notify(const std::string& title, const std::string& text);

  static constexpr UINT kMessage = WM_APP + 1;

 private:
  void add();
  void show_menu();

  HWND owner_;
  HICON icon_;
  TrayActions actions_;
  UINT taskbar_created_;
  bool visible_ = false;
  bool modern_ = false;  // NOTIFYICON_VERSION_4 taken
};

}  // namespace veltrane
