#pragma once
// Control of this program's own process: ending it, and starting it again
// in its place (after an update). On Linux through exec; on Windows through
// CreateProcess.
#include <string>
#include <vector>

#include "ports/process_control.h"

namespace veltrane {

// Set for a restarted program: the process id of the one it replaces, which
// is still ending when the new one starts.
inline constexpr const char* kReplacedProcessVariable = "VELTRANE_REPLACES_PID";

class ThisProcess final : public ProcessControl {
 public:
  // argv as the process received it, for restarts.
  explicit ThisProcess(std::vector<std::string> args) : args_(std::move(args)) {}
  [[noreturn]] void exit(int code) override;
  Status restart() override;

 private:
  std::vector<std::string> args_;
};

// The running executable's path.
std::string current_executable();

}  // namespace veltrane
