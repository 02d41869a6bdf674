/*
 * Shows the pages in a browser started in application mode and ties that browser's life to this
 * object through a job object. show() first tries to raise a window already open in the job, then
 * launches the browser, and last falls back to the default browser. Processes and windows are
 * found again through the job on each call, so no window handle or process id is stored. close()
 * ends the job, and a later show() can create a new one.
 */
#include "shell/windows/browser_app_window.h"

// after windows.h
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <iostream>

#include "config/identity.h"
#include "platform/path_text.h"
#include "platform/windows/launcher_command_line.h"
#include "platform/windows/wide.h"

namespace veltrane {
namespace {

constexpr DWORD kCloseGraceMs = 3000;

// Looks the program up under the App Paths registry key, whose default value holds its full path.
// A value that names no existing file counts as not registered.
std::optional<std::filesystem::path> registered_program(HKEY root, const wchar_t* name) {
  const std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
  wchar_t value[MAX_PATH * 2];
  // The size is in bytes, not characters: 520 wide characters make 1040 bytes. A longer value
  // makes the call fail.
  DWORD size = sizeof value;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return {};
  std::filesystem::path program(value);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return {};
  return program;
}

std::optional<std::filesystem::path> under_known_folder(REFKNOWNFOLDERID id, const wchar_t* rest) {
  PWSTR folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &folder))) return {};
  std::filesystem::path program = std::filesystem::path(folder) / rest;
  CoTaskMemFree(folder);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return {};
  return program;
}

// The processes in the job, by id.
std::vector<DWORD> job_processes(HANDLE job) {
  constexpr DWORD kMost = 256;
  // The id list is a variable-length structure, so the buffer holds its header plus room for the
  // ids.
  std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMost * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()), nullptr))
    return {};
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
  return ids;
}

// The top-level windows of the processes in the job that a person sees.
std::vector<HWND> job_windows(HANDLE job) {
  struct Search {
    std::vector<DWORD> processes;
    std::vector<HWND> found;
  } search{job_processes(job), {}};
  if (search.processes.empty()) return {};
  EnumWindows(
      +[](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        // Hidden windows and owned ones, such as dialogs, are passed over. Returning TRUE keeps
        // the enumeration going.
        if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (std::find(s->processes.begin(), s->processes.end(), pid) != s->processes.end()) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A failed query counts as no processes, which ends the wait in close() early.
DWORD processes_in(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return 0;
  return info.ActiveProcesses;
}

}  // namespace

std::optional<std::filesystem::path> find_edge() {
  // A per-user registration wins over a machine-wide one, and the usual install folders are tried
  // only when neither gives a file.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (auto program = registered_program(root, L"msedge.exe")) return program;
  for (auto id : {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFiles})
    if (auto program = under_known_folder(id, L"Microsoft\\Edge\\Application\\msedge.exe")) return program;
  return {};
}

std::vector<std::string> app_mode_arguments(const std::string& address, const std::filesystem::path& profile) {
  // A profile folder of its own keeps this browser apart from the user's normal one, which could
  // otherwise take over the address and let the started process exit.
  return {"--app=" + address, "--user-data-dir=" + text_of_path(profile), "--no-first-run",
          "--no-default-browser-check",
          "--window-size=" + std::to_string(identity::kMainWindowWidth) + "," +
              std::to_string(identity::kMainWindowHeight)};
}

BrowserAppWindow::BrowserAppWindow(std::optional<std::filesystem::path> browser, std::filesystem::path profile)
    : browser_(std::move(browser)), profile_(std::move(profile)) {}

BrowserAppWindow::~BrowserAppWindow() { close(); }

void BrowserAppWindow::show(const std::string& address) {
  if (raise_open_window()) return;
  if (browser_ && launch(address)) return;
  // No browser for an application window: a tab of the default one.
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= 32) std::cerr << "veltrane-node: no browser could open the window\n";
}

bool BrowserAppWindow::raise_open_window() const {
  // The job alone doesn't mean a window: it outlives one closed by hand, and then the empty list
  // sends show() on to launch().
  if (!job_) return false;
  const auto windows = job_windows(job_);
  if (windows.empty()) return false;
  HWND window = windows.front();
  // A minimized window must be restored first, as bringing it to the foreground leaves it
  // minimized.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

bool BrowserAppWindow::launch(const std::string& address) {
  // The job is kept across launches, so a browser started again joins the same one.
  if (!job_) {
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (!job_) return false;
    // Ends the browser with the job's last handle: with us, however we end.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::error_code ec;
  std::filesystem::create_directories(profile_, ec);
  // CreateProcessW may write into the command line, so it needs a modifiable buffer that outlives
  // the call.
  std::wstring line = command_line(text_of_path(*browser_), app_mode_arguments(address, profile_));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Started suspended so that it joins the job before running any code. Child processes it creates
  // afterwards then belong to the job as well.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                      &started)) {
    std::cerr << "veltrane-node: " << text_of_path(*browser_) << ": " << system_error_text(GetLastError()) << "\n";
    return false;
  }
  if (!AssignProcessToJobObject(job_, started.hProcess))
    std::cerr << "veltrane-node: the browser runs outside the program's job: " << system_error_text(GetLastError())
              << "\n";
  // Needed even when the assignment failed, or the browser would stay suspended.
  ResumeThread(started.hThread);
  // Closing these handles doesn't end the browser; the job handle is what is kept.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

void BrowserAppWindow::close() {
  if (!job_) return;
  // Asked first, as its close button would, so that it keeps its profile
  // tidy; what is still running after the grace period is ended.
  for (HWND window : job_windows(job_)) PostMessageW(window, WM_CLOSE, 0, 0);
  // Polls every 100 ms, so at most 30 times for 3000 ms, and stops as soon as the job is empty.
  for (DWORD waited = 0; waited < kCloseGraceMs && processes_in(job_) > 0; waited += 100) Sleep(100);
  TerminateJobObject(job_, 0);
  CloseHandle(job_);
  // Makes a second close() do nothing, as when the destructor runs after Quit, and lets launch()
  // create a new job.
  job_ = nullptr;
}

}  // namespace veltrane
