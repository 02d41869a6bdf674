/*
 * Turns starting at login on and off by writing or removing one desktop entry, and reports whether
 * that entry is there. Each operation works out the path afresh through autostart_entry_path(), so
 * the file is the whole state and nothing is kept in memory. Enabled means that the file exists:
 * its contents are not read back.
 */
#include "platform/autostart.h"

#include <cstdlib>

#include "config/identity.h"
#include "platform/files.h"

namespace veltrane {
namespace {

// The Exec key: the program quoted as the desktop entry rules ask, then
// escaped once more as a string value.
std::string exec_value(const std::string& program) {
  // For /opt/a$b the first pass gives "/opt/a\$b" with its quotes, and the second doubles the
  // backslash: "/opt/a\\$b". Swapping the passes would leave the backslashes of the quoting
  // unescaped.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value;
}

}  // namespace

Result<std::filesystem::path> autostart_entry_path() {
  // An unset, empty or relative value falls through to HOME, which must be absolute as well.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg) / "autostart" / "veltrane-node.desktop";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::filesystem::path(home) / ".config" / "autostart" / "veltrane-node.desktop";
  return error("the user's configuration folder cannot be found");
}

Status enable_autostart(const std::string& executable) {
  auto path = autostart_entry_path();
  if (!path) return std::move(path).take_error();
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return error("the autostart folder cannot be created");
  // Started at login the window stays hidden: the tray icon brings it up.
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(identity::kProductName) +
                            "\nComment=" + std::string(identity::kDescription) + "\nExec=" + exec_value(executable) +
                            " --hidden\nIcon=" + std::string(identity::kDesktopId) +
                            "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return write_file_atomically(*path, entry);
}

Status disable_autostart() {
  auto path = autostart_entry_path();
  if (!path) return std::move(path).take_error();
  std::error_code ec;
  // Removing an entry that is not there sets no error, so disabling twice succeeds.
  std::filesystem::remove(*path, ec);
  if (ec) return error("the autostart entry cannot be removed");
  return done();
}

Result<bool> autostart_enabled() {
  auto path = autostart_entry_path();
  if (!path) return std::move(path).take_error();
  std::error_code ec;
  return std::filesystem::exists(*path, ec);
}

}  // namespace veltrane
