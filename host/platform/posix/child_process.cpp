/*
 * Starts a program in a process group of its own, watches it and ends it together with what it
 * started. A Handle carries the pid from start() on; running(), wait() and end() reap the process
 * and mark the handle ended, after which they no longer wait on or signal that pid. Destroying a
 * ChildProcess, or assigning over it, ends the child it holds. The search for programs on PATH is
 * here too.
 */
#include "platform/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/posix/spawn_program.h"

namespace veltrane {

struct ChildProcess::Handle {
  pid_t pid = 0;
  bool ended = false;
  int status = -1;  // once ended and waited for; -1 when it could not be learnt

  // It has ended with `wait_status` (as waitpid gives it): what it left
  // behind in its group is ended too.
  void ended_with(int wait_status) {
    ended = true;
    // A normal exit gives its own code; death by a signal gives 128 plus the signal, so SIGKILL
    // (9) reads as 137.
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    // A negative pid addresses the whole group, which can outlive the process that led it.
    kill(-pid, SIGTERM);
  }
};

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended before its handle is dropped, so an assignment can block for
    // as long as end() does.
    end();
    handle_ = std::move(other.handle_);
  }
  return *this;
}
ChildProcess::~ChildProcess() { end(); }

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& args) {
  // A group of its own: ending it ends the programs it started too.
  auto pid = spawn_program(program, args, SpawnGroup::own_group);
  if (!pid) return std::move(pid).take_error();
  auto handle = std::make_unique<Handle>();
  handle->pid = *pid;
  return ChildProcess(std::move(handle));
}

bool ChildProcess::running() {
  if (!handle_ || handle_->ended) return false;
  int status = 0;
  if (waitpid(handle_->pid, &status, WNOHANG) == handle_->pid) {
    handle_->ended_with(status);
    return false;
  }
  return true;
}

int ChildProcess::wait() {
  if (!handle_ || handle_->ended) return handle_ ? handle_->status : -1;
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(handle_->pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited == handle_->pid) {
    handle_->ended_with(status);
  } else {
    handle_->ended = true;  // not ours to wait for: no status to report as a success
  }
  return handle_->status;
}

void ChildProcess::end() {
  if (!handle_ || handle_->ended) return;
  kill(-handle_->pid, SIGTERM);
  // 50 polls 100 ms apart leave about five seconds to react to SIGTERM. running() also reaps the
  // child, which sets `ended` and skips the SIGKILL below.
  for (int i = 0; i < 50 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!handle_->ended) {
    kill(-handle_->pid, SIGKILL);
    waitpid(handle_->pid, nullptr, 0);
    handle_->ended = true;
  }
}

std::string find_program(const std::vector<std::string>& names) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const char* path = std::getenv("PATH");
  for (const auto& name : names) {
    if (name.empty()) continue;
    // A name with a slash is a path already, so PATH is not searched for it.
    if (name.find('/') != std::string::npos) {
      if (access(name.c_str(), X_OK) == 0) return name;
      continue;
    }
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
      // Without a further colon, find gives npos and min turns it into the size. For
      // "/bin:/usr/bin" start goes 0, 5, 14, and 14 is past the size of 13, which ends the loop.
      const std::size_t end = std::min(folders.find(':', start), folders.size());
      const std::string folder = folders.substr(start, end - start);
      start = end + 1;
      // An empty PATH element traditionally means the current folder; it is not searched here.
      if (folder.empty()) continue;
      const fs::path candidate = fs::path(folder) / name;
      if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

bool running_as_superuser() { return geteuid() == 0; }

std::vector<std::string> chromium_browser_names() {
  return {"chromium",       "chromium-browser",     "google-chrome", "google-chrome-stable",
          "microsoft-edge", "microsoft-edge-stable"};
}

}  // namespace veltrane
