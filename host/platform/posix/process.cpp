/*
 * Finds the running executable, ends this process or replaces it with a new one. restart()
 * launches the successor first and exits after that succeeded, so a failed launch leaves this
 * process running.
 */
#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/launcher.h"

namespace veltrane {

std::string current_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

void ThisProcess::exit(int code) {
  // _Exit skips destructors and atexit handlers and need not flush stdio, so that is done here.
  std::fflush(nullptr);
  std::_Exit(code);
}

Status ThisProcess::restart() {
  // An AppImage restarts through its own launcher, not the mounted binary.
  const char* appimage = std::getenv("APPIMAGE");
  const std::string program = appimage && *appimage ? appimage : current_executable();
  if (program.empty()) return error("the running executable cannot be found");
  std::vector<std::string> args;
  if (args_.size() > 1) args.assign(args_.begin() + 1, args_.end());
  // Set before the launch, because the new process inherits the environment as it is then.
  setenv(kReplacedProcessVariable, std::to_string(::getpid()).c_str(), 1);
  if (auto started = launch_detached(program, args); !started) return started;
  exit(0);
}

}  // namespace veltrane
