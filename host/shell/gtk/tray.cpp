#include "shell/gtk/tray.h"

#include <gtk/gtk.h>

#include "config/assets.h"
#include "core/fatal.h"
#include "platform/files.h"
#include "platform/known_folders.h"

namespace veltrane {

Tray::Tray(std::function<void()> show_window, std::function<void()> quit)
    : show_window_(std::move(show_window)), quit_(std::move(quit)) {
  // The indicator wants an icon file: the application icon from the assets.
  std::string theme_dir;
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
  if (!theme_dir.empty()) app_indicator_set_icon_theme_path(indicator_, theme_dir.c_str());
  app_indicator_set_icon_full(indicator_, "veltrane-node", "Veltrane Node");
  app_indicator_set_title(indicator_, "Veltrane Node");

  GtkWidget* menu = gtk_menu_new();
  GtkWidget* show = gtk_menu_item_new_with_label("Show Veltrane Node");
  GtkWidget* quit_item = gtk_menu_item_new_with_label("Quit");
  g_signal_connect(show, "activate",
                   G_CALLBACK(+[](GtkMenuItem*, gpointer t) { static_cast<Tray*>(t)->show_window_(); }), this);
  g_signal_connect(quit_item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer t) { static_cast<Tray*>(t)->quit_(); }),
                   this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), show);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit_item);
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(indicator_, show);  // middle click shows the window too
  g_signal_connect(indicator_, "connection-changed", G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer t) {
                     static_cast<Tray*>(t)->visible_ = connected;
                   }),
                   this);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

Tray::~Tray() {
  if (indicator_) g_object_unref(indicator_);
}

}  // namespace veltrane
