/*
 * Runs a program inside a Windows job object, so that stopping it also reaches the processes it
 * started. Starting creates the job, creates the program suspended, assigns it to the job and only
 * then lets it run. The object owns both handles; destroying it, or assigning over it, ends the
 * program. Also finds programs by name or path.
 */
#include "platform/child_process.h"

#include <windows.h>

#include <filesystem>

#include "platform/windows/launcher_command_line.h"
#include "platform/windows/wide.h"

namespace veltrane {

// The program in a job that ends with it: ending the job ends every process
// the program started too.
struct ChildProcess::Handle {
  HANDLE process = nullptr;
  // Created with kill-on-close, so closing the last handle to it ends what still runs inside.
  HANDLE job = nullptr;
  ~Handle() {
    if (process) CloseHandle(process);
    if (job) CloseHandle(job);
  }
};

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The program held so far is ended before its handle is replaced; the self-check above keeps
    // an object from ending its own.
    end();
    handle_ = std::move(other.handle_);
  }
  return *this;
}
ChildProcess::~ChildProcess() { end(); }

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& args) {
  auto handle = std::make_unique<Handle>();
  handle->job = CreateJobObjectW(nullptr, nullptr);
  if (!handle->job) return error(program + ": " + system_error_text(GetLastError()));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(handle->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  // Not const, because CreateProcessW may write into the command line buffer.
  std::wstring line = command_line(program, args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &started))
    return error(program + ": " + system_error_text(GetLastError()));
  // Done while the program is still suspended: a process it started before this would be outside
  // the job.
  AssignProcessToJobObject(handle->job, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  handle->process = started.hProcess;
  return ChildProcess(std::move(handle));
}

bool ChildProcess::running() {
  // A timeout of 0 only polls: WAIT_TIMEOUT means not yet ended.
  return handle_ && handle_->process && WaitForSingleObject(handle_->process, 0) == WAIT_TIMEOUT;
}

int ChildProcess::wait() {
  if (!handle_ || !handle_->process) return -1;
  WaitForSingleObject(handle_->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(handle_->process, &code);
  return static_cast<int>(code);
}

void ChildProcess::end() {
  // Does nothing after a move or an earlier end, so it can be called again.
  if (!handle_ || !handle_->process) return;
  TerminateJobObject(handle_->job, 0);
  // Termination is not immediate, so this waits for it, at most five seconds.
  WaitForSingleObject(handle_->process, 5000);
  handle_.reset();
}

std::string find_program(const std::vector<std::string>& names) {
  std::error_code ec;
  for (const auto& name : names) {
    if (name.empty()) continue;
    const std::wstring wide_name = wide(name);
    // A name with a slash is a path, tested as it stands and never searched for.
    if (name.find_first_of("\\/") != std::string::npos) {
      if (std::filesystem::is_regular_file(std::filesystem::path(wide_name), ec)) return name;
      continue;
    }
    wchar_t found[MAX_PATH];
    if (SearchPathW(nullptr, wide_name.c_str(), L".exe", MAX_PATH, found, nullptr) > 0) return utf8(found);
  }
  return {};
}

bool running_as_superuser() { return false; }

std::vector<std::string> chromium_browser_names() { return {"msedge", "chrome", "chromium"}; }

}  // namespace veltrane
