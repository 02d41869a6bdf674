#pragma once
// The desktop's own opener for folders, links and a file shown in its folder:
// on Linux xdg-open and the file manager's D-Bus interface (through gdbus);
// on Windows the shell (ShellExecute, and Explorer for a selected item).
#include "ports/system_opener.h"

namespace veltrane {

class DesktopOpener final : public SystemOpener {
 public:
  Status open_folder(const std::string& path) override;
  Status open_url(const std::string& url) override;
  Status reveal_item(const std::string& path) override;
};

// A path that cannot be read as an option by the program it is handed to.
std::string path_argument(const std::string& path);

}  // namespace veltrane
