#pragma once
// A program this one starts and keeps: it can tell whether the program
// still runs, and ends it (with everything it started) when asked or when
// this object goes.
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace veltrane {

class ChildProcess {
 public:
  // program is looked up on PATH; args are passed as they are, one each;
  // nothing goes through a shell.
  static Result<ChildProcess> start(const std::string& program, const std::vector<std::string>& args);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();  // end()

  // Whether it has not ended yet.
  bool running();
  // Asks it to end, ends it after a few seconds if it has not, and waits.
  void end();
  // Waits until it has ended on its own: its exit status (on Linux 128 plus
  // the signal's number when a signal ended it).
  int wait();

  struct Handle;

 private:
  explicit ChildProcess(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// The first of `names` found as a program on PATH (a name with a folder in
// it is taken as it is, when it exists); empty when none is.
std::string find_program(const std::vector<std::string>& names);

// The Chromium-based browsers this system may have, by program name, the
// likeliest first.
std::vector<std::string> chromium_browser_names();

// Whether this program runs as the system's administrator account (root),
// under which a browser refuses to start its sandbox.
bool running_as_superuser();

}  // namespace veltrane
