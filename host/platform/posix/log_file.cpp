/*
 * Sends standard error to a log file and shifts older logs along. After rotate() standard error
 * still writes to the renamed file, until reopen() creates a new one under the original name.
 */
#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace veltrane {

Status LogFile::reopen() {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return error("cannot open the log file " + path_.string() + ": " + std::strerror(errno));
  const bool ok = ::dup2(fd, STDERR_FILENO) >= 0;
  ::close(fd);
  if (!ok) return error(std::string("cannot send standard error to the log: ") + std::strerror(errno));
  return done();
}

// veltrane-node.log → .1 → .2 …; the oldest beyond `kept` goes.
void LogFile::rotate() {
  std::error_code ec;
  const std::string base = path_.string();
  std::filesystem::remove(base + "." + std::to_string(kept_), ec);
  // Runs from the oldest down so no log is overwritten: with kept_ 3, .3 is removed, .2 becomes
  // .3, .1 becomes .2.
  for (int i = kept_ - 1; i >= 1; --i)
    std::filesystem::rename(base + "." + std::to_string(i), base + "." + std::to_string(i + 1), ec);
  std::filesystem::rename(path_, base + ".1", ec);
}

}  // namespace veltrane
