#pragma once
// The window's native dialogs: the folder picker, message, confirmation,
// open and save. Each is opened on the GTK main thread for a command that
// waits for its answer on the command thread.
#include <gtk/gtk.h>

#include <atomic>

#include "ports/dialogs.h"

namespace veltrane {

class GtkDialogs final : public Dialogs {
 public:
  void attach(GtkWindow* parent) { parent_.store(parent); }
  // The event loop has ended: dialogs still waited for answer as cancelled.
  void close_all() { closing_.store(true); }
  std::optional<std::string> pick_folder() override;
  Status message(const std::string& title, const std::string& text) override;
  Result<bool> confirm(const std::string& title, const std::string& text) override;
  Result<std::optional<std::string>> open_file(const std::string& title) override;
  Result<std::optional<std::string>> save_file(const std::string& title, const std::string& suggested_name) override;
  // Through the GtkApplication (GNotification), on the main thread.
  Status notify(const std::string& title, const std::string& body) override;

 private:
  std::optional<std::string> choose(GtkFileChooserAction action, const std::string& title, const std::string& name);
  std::atomic<GtkWindow*> parent_{nullptr};
  std::atomic<bool> closing_{false};
};

}  // namespace veltrane
