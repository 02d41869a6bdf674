/*
 * Hands folders, links and files to the desktop through xdg-open and gdbus. The programs are
 * launched detached, so success means that they started, not that anything was shown.
 */
#include "platform/opener.h"

#include <cctype>
#include <filesystem>

#include "platform/launcher.h"

namespace veltrane {

std::string path_argument(const std::string& path) {
  // A path such as -x would be read as an option; ./-x names the same file.
  if (!path.empty() && path.front() == '-') return "./" + path;
  return path;
}

Status DesktopOpener::open_folder(const std::string& path) {
  return launch_detached("xdg-open", {path_argument(path)});
}

Status DesktopOpener::open_url(const std::string& url) { return launch_detached("xdg-open", {url}); }

namespace {
// A file URI with everything but unreserved characters and "/" escaped, so it
// can stand inside a quoted D-Bus argument as it is.
std::string file_uri(const std::filesystem::path& absolute) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, because a negative char would break isalnum and the table index. A space (0x20)
  // becomes %20, and a single quote %27, so it cannot end the quoted argument in reveal_item().
  for (unsigned char c : absolute.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
      uri += static_cast<char>(c);
    else
      uri += {'%', hex[c >> 4], hex[c & 15]};
  }
  return uri;
}
}  // namespace

Status DesktopOpener::reveal_item(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return error("cannot resolve " + path);
  const std::string uri = file_uri(absolute);
  // The last, empty argument is the startup id that ShowItems takes after the list of URIs.
  return launch_detached("gdbus", {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                                   "/org/freedesktop/FileManager1", "--method",
                                   "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""});
}

}  // namespace veltrane
