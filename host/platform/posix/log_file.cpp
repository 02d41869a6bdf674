#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace veltrane {

LogFile::LogFile(std::filesystem::path path, std::size_t max_bytes, int kept)
    : path_(std::move(path)), max_bytes_(max_bytes), kept_(kept) {}

Status LogFile::attach() {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) return error("cannot create the log folder " + path_.parent_path().string() + ": " + ec.message());
  rotate_if_large();
  auto opened = reopen();
  attached_ = static_cast<bool>(opened);
  return opened;
}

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
  for (int i = kept_ - 1; i >= 1; --i)
    std::filesystem::rename(base + "." + std::to_string(i), base + "." + std::to_string(i + 1), ec);
  std::filesystem::rename(path_, base + ".1", ec);
}

void LogFile::rotate_if_large() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec || size < max_bytes_) return;
  rotate();
  // Standard error still points at the renamed file.
  if (attached_) (void)reopen();
}

}  // namespace veltrane
