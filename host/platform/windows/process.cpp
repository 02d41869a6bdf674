/*
 * Finds the running executable, ends the process and restarts it. A restart launches the new copy
 * first and ends this process only if that worked, so restart() returns only on failure.
 */
#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/launcher.h"
#include "platform/windows/wide.h"

namespace veltrane {

std::string current_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A length equal to the buffer's means the path was cut, so 260 characters grow to 520 and the
    // call is repeated.
    if (n < path.size()) {
      path.resize(n);
      return utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

void ThisProcess::exit(int code) {
  // _Exit runs no destructors or atexit handlers, so buffered output is written out here.
  std::fflush(nullptr);
  std::_Exit(code);
}

Status ThisProcess::restart() {
  const std::string program = current_executable();
  if (program.empty()) return error("the running executable cannot be found");
  std::vector<std::string> args;
  if (args_.size() > 1) args.assign(args_.begin() + 1, args_.end());
  // Set before the launch, because the child gets its copy of the environment when it is created.
  SetEnvironmentVariableW(wide(kReplacedProcessVariable).c_str(), std::to_wstring(GetCurrentProcessId()).c_str());
  if (auto started = launch_detached(program, args); !started) return started;
  exit(0);
}

}  // namespace veltrane
