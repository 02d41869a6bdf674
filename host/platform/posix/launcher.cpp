#include "platform/launcher.h"

#include <sys/wait.h>

#include <thread>

#include "platform/posix/spawn_program.h"

namespace veltrane {

Status launch_detached(const std::string& program, const std::vector<std::string>& args) {
  auto pid = spawn_program(program, args, SpawnGroup::own_session);
  if (!pid) return std::move(pid).take_error();
  // Nobody waits for the program; this only keeps it from lingering as a zombie.
  std::thread([pid = *pid] { waitpid(pid, nullptr, 0); }).detach();
  return done();
}

}  // namespace veltrane
