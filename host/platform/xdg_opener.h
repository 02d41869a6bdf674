#pragma once
// The system opener on Linux desktops: xdg-open for folders and links; the
// file manager's D-Bus interface (through gdbus) to show an item selected.
#include "ports/system_opener.h"

namespace veltrane {

class XdgOpener final : public SystemOpener {
 public:
  Status open_folder(const std::string& path) override;
  Status open_url(const std::string& url) override;
  Status reveal_item(const std::string& path) override;
};

// A path that cannot be read as an option by the program it is handed to.
std::string path_argument(const std::string& path);

}  // namespace veltrane
