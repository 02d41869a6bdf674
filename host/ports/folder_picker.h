#pragma once
// The native folder-selection dialog, as the host's own code uses it.
#include <optional>
#include <string>

namespace veltrane {

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // Blocks the calling (command) thread until the dialog closes; the chosen
  // folder, or nothing when it was cancelled.
  virtual std::optional<std::string> pick_folder() = 0;
  // Whether there is a window to show the dialog in; without one the pages
  // ask for the path themselves and the host checks it.
  virtual bool has_window() const { return true; }
};

}  // namespace veltrane
