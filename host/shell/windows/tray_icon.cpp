/*
 * Puts the program's icon in the notification area and turns its messages into the owner's
 * actions. Each tooltip and menu is built from a fresh actions_.status(), so no copy of the node's
 * state is kept here. The shell finds the icon by owner window and id, so the window must outlive
 * this object. The owner's window procedure passes messages to handle(), which adds the icon
 * again, shows the window or opens the menu.
 */
#include "shell/windows/tray_icon.h"

// after windows.h
#include <shellapi.h>

#include <string>

#include "app/tray_text.h"
#include "platform/windows/wide.h"

namespace veltrane {
namespace {

constexpr UINT kIconId = 1;
// Ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed, which then matches
// no action.
enum MenuItem : UINT { kShow = 1, kToggleNode, kQuit };

NOTIFYICONDATAW icon_data(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = kIconId;
  return data;
}

// The zeroed structure and the limit of one less keep the text terminated: a 128-character szTip
// takes at most 127. Version 4 icons show no standard tooltip without NIF_SHOWTIP.
void set_tip(NOTIFYICONDATAW& data, const std::string& text) {
  const std::wstring tip = wide("Veltrane Node\n" + text);
  wcsncpy(data.szTip, tip.c_str(), std::size(data.szTip) - 1);
  data.uFlags |= NIF_TIP | NIF_SHOWTIP;
}

}  // namespace

TrayIcon::TrayIcon(HWND owner, HICON icon, TrayActions actions)
    : owner_(owner),
      icon_(icon),
      actions_(std::move(actions)),
      taskbar_created_(RegisterWindowMessageW(L"TaskbarCreated")) {
  add();
}

TrayIcon::~TrayIcon() {
  auto data = icon_data(owner_);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIcon::add() {
  auto data = icon_data(owner_);
  data.uFlags = NIF_MESSAGE | NIF_ICON;
  data.uCallbackMessage = kMessage;
  data.hIcon = icon_;
  const auto status = actions_.status();
  set_tip(data, tray_status_text(status.node_running, status.balance, status.reporting));
  visible_ = Shell_NotifyIconW(NIM_ADD, &data);
  if (visible_) {
    // The version belongs to the icon just added, so it is set after each NIM_ADD; handle() reads
    // events according to the result.
    data.uVersion = NOTIFYICON_VERSION_4;
    modern_ = Shell_NotifyIconW(NIM_SETVERSION, &data);
  }
}

void TrayIcon::refresh() {
  if (!visible_) return;
  auto data = icon_data(owner_);
  const auto status = actions_.status();
  set_tip(data, tray_status_text(status.node_running, status.balance, status.reporting));
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::notify(const std::string& title, const std::string& text) {
  if (!visible_) return;
  auto data = icon_data(owner_);
  data.uFlags = NIF_INFO;
  const std::wstring info_title = wide(title);
  const std::wstring info = wide(text);
  wcsncpy(data.szInfoTitle, info_title.c_str(), std::size(data.szInfoTitle) - 1);
  wcsncpy(data.szInfo, info.c_str(), std::size(data.szInfo) - 1);
  data.dwInfoFlags = NIIF_INFO;
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

bool TrayIcon::handle(UINT message, WPARAM, LPARAM lparam) {
  if (message == taskbar_created_) {  // Explorer restarted: the icon is gone
    add();
    return true;
  }
  if (message != kMessage) return false;
  // The modern icon says "selected" and "menu"; an older notification area
  // sends the mouse's own messages.
  const UINT event = LOWORD(lparam);
  if (modern_ ? (event == NIN_SELECT || event == NIN_KEYSELECT) : event == WM_LBUTTONUP)
    actions_.show_window();
  else if (modern_ ? event == WM_CONTEXTMENU : event == WM_RBUTTONUP)
    show_menu();
  // Other mouse messages from the icon, such as moves, also count as handled.
  return true;
}

void TrayIcon::show_menu() {
  const auto status = actions_.status();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, wide(tray_status_text(status.node_running, status.balance, status.reporting)).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kShow, L"Show Veltrane Node");
  AppendMenuW(menu, MF_STRING, kToggleNode, wide(tray_node_item_text(status.node_running)).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kQuit, L"Quit");
  SetMenuDefaultItem(menu, kShow, FALSE);
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when clicked elsewhere only while the owner is in front.
  SetForegroundWindow(owner_);
  const UINT chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner_, nullptr);
  // An empty message makes the owner's queue turn over, so the next menu does not close at once.
  PostMessageW(owner_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  // The menu is destroyed before the action runs, as quitting may ask a question of its own.
  if (chosen == kShow)
    actions_.show_window();
  else if (chosen == kToggleNode)
    actions_.toggle_node();
  else if (chosen == kQuit)
    actions_.quit();
}

}  // namespace veltrane
