#pragma once
// The native folder picker of the window, opened on the GTK main thread for a
// command that waits for it on the command thread.
#include <gtk/gtk.h>

#include <atomic>

#include "services/folder_picker.h"

namespace veltrane {

class GtkFolderPicker final : public FolderPicker {
 public:
  void attach(GtkWindow* parent) { parent_.store(parent); }
  std::optional<std::string> pick_folder() override;

 private:
  std::atomic<GtkWindow*> parent_{nullptr};
};

}  // namespace veltrane
