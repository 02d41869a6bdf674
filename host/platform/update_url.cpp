/*
 * Lower-cases a URL up to its first "?" or "#": "/Node.DEB?v=2" gives "/node.deb".
 */
#include <cctype>

#include "platform/update_installer.h"

namespace veltrane {

std::string lower_case_url_path(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path;
}

}  // namespace veltrane
