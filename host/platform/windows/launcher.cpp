/*
 * Starts another program and lets go of it: program and arguments become one quoted command line,
 * the process is created, and both of its handles are closed.
 */
#include "platform/launcher.h"

#include <windows.h>

#include "platform/windows/launcher_command_line.h"
#include "platform/windows/wide.h"

namespace veltrane {

Status launch_detached(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = command_line(program, args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No console of its own, nothing inherited; nobody waits for it.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &started))
    return error(program + ": " + system_error_text(GetLastError()));
  // Closing the handles does not end the new process; left open, two would leak with each launch.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return done();
}

}  // namespace veltrane
