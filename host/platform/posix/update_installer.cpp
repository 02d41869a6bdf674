#include "platform/update_installer.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/child_process.h"
#include "platform/process.h"

namespace veltrane {
namespace {

// Copies `from` beside `to` and renames it over `to`: the old file stays whole until the new one is.
Status replace_with_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto temporary = to.parent_path() / ("." + to.filename().string() + ".update");
  std::error_code ec;
  std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(temporary, to, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return error("the update could not be put in place");
  }
  return done();
}

// A path as the shell reads it back whole, for a command the person types.
std::string shell_quoted(const std::string& text) {
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") == std::string::npos)
    return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// apt-get installs the package as root: directly when this program runs as
// root, otherwise through pkexec, which asks for an administrator's password
// through the desktop's polkit agent. Installed means apt-get said so; every
// other end says what the person can run instead.
Result<UpdateInstall> install_package(const std::filesystem::path& package) {
  const auto not_installed = [&](const std::string& why) -> Result<UpdateInstall> {
    return error("the update is downloaded and verified but not installed (" + why +
                 "); install it with: sudo apt-get install " + shell_quoted(package.string()));
  };
  const std::vector<std::string> install{"install", "-y", "--no-install-recommends", package.string()};
  std::string program = "apt-get";
  std::vector<std::string> args = install;
  if (!running_as_superuser()) {
    program = find_program({"pkexec"});
    if (program.empty()) return not_installed("this system has no pkexec to ask for an administrator's password");
    args = {"/usr/bin/apt-get"};  // by its full path: nothing on PATH decides what runs as root
    args.insert(args.end(), install.begin(), install.end());
  }
  auto started = ChildProcess::start(program, args);
  if (!started) return not_installed("the package installer could not be started: " + started.error());
  switch (const int status = started->wait(); status) {
    case 0:
      return UpdateInstall::installed_package;
    case 126:
      return not_installed("the administrator's password was not given");
    case 127:
      return not_installed("no administrator's password could be asked for: no polkit agent runs");
    default:
      return not_installed("the package installer ended with status " + std::to_string(status));
  }
}

}  // namespace

Result<std::filesystem::path> update_download_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (!(cache && *cache == '/') && !(home && *home == '/')) return error("the cache folder cannot be resolved");
  const std::filesystem::path base =
      cache && *cache == '/' ? std::filesystem::path(cache) : std::filesystem::path(home) / ".cache";
  const auto folder = base / "veltrane" / "node" / "updates";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return error("the folder for updates cannot be made: " + folder.string());
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  return folder;
}

// An AppImage names itself in APPIMAGE; the .deb puts the program under /usr.
Installation this_installation() {
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage && *appimage) return Installation::appimage;
  return current_executable().starts_with("/usr/") ? Installation::deb : Installation::unpackaged;
}

Result<UpdateInstall> install_verified_update(UpdateKind kind, const std::filesystem::path& verified_file) {
  if (kind == UpdateKind::appimage) {
    const char* running = std::getenv("APPIMAGE");
    if (!running || !*running) return error("this installation is not an AppImage and cannot replace itself");
    if (auto replaced = replace_with_copy(verified_file, running); !replaced) return std::move(replaced).take_error();
    ::chmod(running, 0755);
    return UpdateInstall::replaced_running_file;
  }
  if (kind == UpdateKind::deb) {
    // Kept where the person can find it, until the next update replaces it.
    const auto package = verified_file.parent_path() / "veltrane-node-update.deb";
    if (auto placed = replace_with_copy(verified_file, package); !placed) return error("the update could not be saved");
    return install_package(package);
  }
  return error("a Windows installer cannot be installed here");
}

}  // namespace veltrane
