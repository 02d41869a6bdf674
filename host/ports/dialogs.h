#pragma once
// The native dialogs of a shell: the folder picker the host's own code uses,
// the message, confirmation, open and save dialogs of the dialog component,
// and the desktop's notifications. A shell without a window answers the
// latter with an error.
#include <optional>
#include <string>

#include "core/result.h"
#include "ports/folder_picker.h"

namespace veltrane {

class Dialogs : public FolderPicker {
 public:
  virtual Status message(const std::string& title, const std::string& text);
  virtual Result<bool> confirm(const std::string& title, const std::string& text);
  // The chosen file, or nothing when cancelled.
  virtual Result<std::optional<std::string>> open_file(const std::string& title);
  virtual Result<std::optional<std::string>> save_file(const std::string& title, const std::string& suggested_name);
  // A desktop notification; it does not wait for anyone to read it.
  virtual Status notify(const std::string& title, const std::string& body);
};

}  // namespace veltrane
