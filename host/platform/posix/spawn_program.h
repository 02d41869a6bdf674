#pragma once
// Starting a program directly (no shell), looked up on PATH, with a clean
// signal mask whatever the calling thread has blocked: shared by the
// launcher (a session of its own, not waited for) and ChildProcess (a
// process group of its own, kept and ended).
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/result.h"

extern char** environ;

namespace veltrane {

enum class SpawnGroup { own_session, own_group };

inline Result<pid_t> spawn_program(const std::string& program, const std::vector<std::string>& args,
                                   SpawnGroup group) {
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (group == SpawnGroup::own_session) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return error(program + ": " + std::strerror(rc));
  return pid;
}

}  // namespace veltrane
