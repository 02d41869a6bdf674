#pragma once
// Handing folders and links to the system: the file manager, the browser.
#include <string>

#include "core/result.h"

namespace veltrane {

class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  // Starts the file manager on the folder; does not wait for it.
  virtual Status open_folder(const std::string& path) = 0;
  // Opens a link with the system's default handler.
  virtual Status open_url(const std::string& url) = 0;
  // Shows the item selected in its folder.
  virtual Status reveal_item(const std::string& path) = 0;
};

}  // namespace veltrane
