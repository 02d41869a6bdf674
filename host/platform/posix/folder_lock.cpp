/*
 * Keeps two programs from using one data folder by holding an exclusive flock on the folder
 * itself. The lock lives as long as the descriptor in FolderLock, so no lock file is left behind
 * after a crash.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrane {

Result<FolderLock> FolderLock::take(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error is not looked at here: if the folder is missing, the open below fails and gives the
  // reason.
  std::filesystem::create_directories(folder, ec);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error("cannot open the data folder " + folder.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK)
      return error("another Veltrane Node program is using the data folder " + folder.string() +
                   " (stop it first, or give this one other data with XDG_DATA_HOME)");
    return error("cannot lock the data folder " + folder.string() + ": " + std::strerror(why));
  }
  return FolderLock(fd);
}

FolderLock::~FolderLock() {
  if (held_ != kNone) ::close(static_cast<int>(held_));
}

}  // namespace veltrane
