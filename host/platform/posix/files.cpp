/*
 * Reads files whole, replaces them atomically and writes new private ones, on plain descriptors.
 * The two readers differ in how they open and in their limit, then share read_to_end(), which
 * takes over the descriptor and closes it on every path. write_file_atomically() goes through a
 * temporary file and a rename, so a reader of the path sees either the old content or the new.
 * NewFile owns its descriptor until close() or its destructor.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace veltrane {
namespace {

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    // write may take just a part of the content; the loop drops what was taken and offers the
    // rest.
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

namespace {

// Reads fd to its end (at most max_bytes) and closes it.
Result<std::string> read_to_end(int fd, std::size_t max_bytes) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close can change errno, so the reason is saved first.
      const int e = errno;
      ::close(fd);
      return error(std::strerror(e));
    }
    if (n == 0) break;
    // Checked before appending, so `out` never exceeds the limit: with max_bytes 10, ten bytes
    // pass and an eleventh is an error.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      return error("larger than " + std::to_string(max_bytes) + " bytes");
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error(std::strerror(errno));
  return read_to_end(fd, std::string().max_size());
}

Result<std::string> read_record_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer before the check below could
  // refuse it. That check uses the open descriptor, so it concerns the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return error(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return error("not a regular file");
  }
  return read_to_end(fd, max_bytes);
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  // The temporary file sits in the target's folder because rename cannot cross file systems. For
  // data/state it is data/.state.XXXXXX, where mkstemp fills in the X's.
  std::string tmp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return error(std::string("cannot create a temporary file: ") + std::strerror(errno));
  // The content reaches the disk before the rename; otherwise a crash could leave the final name
  // on a file with missing data.
  const bool ok = write_all(fd, content) && ::fsync(fd) == 0;
  const int saved_errno = errno;
  if (::close(fd) != 0 || !ok) {
    ::unlink(tmp.c_str());
    return error(std::string("cannot write the temporary file: ") + std::strerror(ok ? errno : saved_errno));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return error(std::string("cannot replace the file: ") + std::strerror(e));
  }
  // Make the rename itself durable.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return done();
}

}  // namespace veltrane

namespace veltrane {

bool can_write_in(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

Result<NewFile> NewFile::create_private(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return error(std::strerror(errno));
  return NewFile(fd);
}

NewFile::~NewFile() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
}

bool NewFile::write(const char* data, std::size_t size) { return write_all(static_cast<int>(handle_), {data, size}); }

Status NewFile::close() {
  const int fd = static_cast<int>(handle_);
  // Cleared before closing, so the destructor does not close the same number again, even when
  // close reports an error.
  handle_ = kNone;
  if (::close(fd) != 0) return error(std::strerror(errno));
  return done();
}

}  // namespace veltrane
