/*
 * Puts a menu behind an AppIndicator and keeps two of its labels in step with the node. The
 * constructor builds icon, menu and handlers, fills the labels through refresh(), then leaves that
 * to a timer. Status comes in and clicks go out through actions_. The menu handlers, the
 * connection signal and the timer all hold the bare address of this Tray, so it must stay where it
 * was constructed.
 */
#include "shell/gtk/tray.h"

#include <gtk/gtk.h>

#include "app/tray_text.h"
#include "config/assets.h"
#include "core/fatal.h"
#include "platform/files.h"
#include "platform/known_folders.h"

namespace veltrane {

namespace {

constexpr guint kRefreshSeconds = 5;

// A null on_activate makes an item without a handler, as the status line needs. The menu owns the
// item, so the returned pointer is valid only while the menu lives.
GtkWidget* menu_item(GtkWidget* menu, const char* label, void (*on_activate)(GtkMenuItem*, gpointer), gpointer data) {
  GtkWidget* item = gtk_menu_item_new_with_label(label);
  if (on_activate) g_signal_connect(item, "activate", G_CALLBACK(on_activate), data);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

}  // namespace

Tray::Tray(TrayActions actions) : actions_(std::move(actions)) {
  // The indicator wants an icon file: the application icon from the assets.
  std::string theme_dir;
  // If the data folder, the asset or the write fails, theme_dir stays empty and the tray goes on
  // without its own icon folder.
  if (auto data = web_view_data_folder()) {
    const auto folder = *data / "icons";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (auto icon = lookup_asset(EmbeddedAssets(), "/assets/icon-192.png");
        icon && !ec && write_file_atomically(folder / "veltrane-node.png", icon->body))
      theme_dir = folder.string();
  }
  indicator_ = app_indicator_new("veltrane-node", "veltrane-node", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator_) fatal("the application failed while running: the tray icon cannot be created");
  // The indicator finds its icon by name in this folder, so "veltrane-node" must match the stem of
  // the file written above.
  if (!theme_dir.empty()) app_indicator_set_icon_theme_path(indicator_, theme_dir.c_str());
  app_indicator_set_icon_full(indicator_, "veltrane-node", "Veltrane Node");
  app_indicator_set_title(indicator_, "Veltrane Node");

  // The status line (not a command), then Show, Start/Stop node and Quit.
  GtkWidget* menu = gtk_menu_new();
  // A first text only: refresh() sets the real one before the constructor returns.
  status_item_ = menu_item(menu, tray_status_text(false, std::nullopt).c_str(), nullptr, nullptr);
  gtk_widget_set_sensitive(status_item_, FALSE);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  GtkWidget* show = menu_item(
      menu, "Show Veltrane Node", +[](GtkMenuItem*, gpointer t) { static_cast<Tray*>(t)->actions_.show_window(); },
      this);
  node_item_ = menu_item(
      menu, tray_node_item_text(false),
      +[](GtkMenuItem*, gpointer t) {
        auto* tray = static_cast<Tray*>(t);
        tray->actions_.toggle_node();
      },
      this);
  menu_item(
      menu, "Quit", +[](GtkMenuItem*, gpointer t) { static_cast<Tray*>(t)->actions_.quit(); }, this);
  gtk_widget_show_all(menu);
  // The indicator holds the menu from here on, which keeps status_item_ and node_item_ usable for
  // refresh().
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(indicator_, show);  // middle click shows the window too
  // visible_ starts false and changes only here, so it stays false until a tray host connects.
  g_signal_connect(indicator_, "connection-changed", G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer t) {
                     static_cast<Tray*>(t)->visible_ = connected;
                   }),
                   this);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  refresh();
  refresh_timer_ = g_timeout_add_seconds(
      kRefreshSeconds,
      +[](gpointer t) -> gboolean {
        static_cast<Tray*>(t)->refresh();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void Tray::refresh() {
  // Without a status callback the labels show a default TrayStatus.
  const TrayStatus now = actions_.status ? actions_.status() : TrayStatus{};
  const std::string status = tray_status_text(now.node_running, now.balance, now.reporting);
  // Only a changed text is set: the tray host is told of each change.
  if (status != gtk_menu_item_get_label(GTK_MENU_ITEM(status_item_)))
    gtk_menu_item_set_label(GTK_MENU_ITEM(status_item_), status.c_str());
  const std::string node = tray_node_item_text(now.node_running);
  if (node != gtk_menu_item_get_label(GTK_MENU_ITEM(node_item_)))
    gtk_menu_item_set_label(GTK_MENU_ITEM(node_item_), node.c_str());
}

Tray::~Tray() {
  // The timer goes first: a later tick would call refresh() on a destroyed Tray.
  if (refresh_timer_) g_source_remove(refresh_timer_);
  if (indicator_) g_object_unref(indicator_);
}

}  // namespace veltrane
