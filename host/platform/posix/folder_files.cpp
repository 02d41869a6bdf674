/*
 * Opens files for reading, singly or many from the folders beneath one root. FolderFiles keeps the
 * last folder open and opens names relative to it, so a run of files from the same folder resolves
 * that folder once; callers gain by asking folder by folder. Failure to open comes back as a
 * ReadableFile that is not open, without a reason. A ReadableFile owns its descriptor and hands it
 * on when moved.
 */
#include "platform/folder_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/posix/file_info_of.h"

namespace veltrane {
namespace {

// O_NONBLOCK: a named pipe must not hang the reader; its kind shows in info().
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// Opens the folder root/folder ("" for the root itself). A path the system
// would refuse as too long is reached one folder at a time with openat,
// links not followed.
int open_folder_beneath(const std::string& root, const std::string& folder) {
  const std::string full = folder.empty() ? root : root + "/" + folder;
  // PATH_MAX counts the terminating null, hence the strict comparison.
  if (full.size() < PATH_MAX) return ::open(full.c_str(), kFolderFlags);
  int dir = ::open(root.c_str(), kFolderFlags);
  for (std::size_t start = 0; dir >= 0 && start < folder.size();) {
    const std::size_t slash = std::min(folder.find('/', start), folder.size());
    const std::string part = folder.substr(start, slash - start);
    const int child = ::openat(dir, part.c_str(), kFolderFlags | O_NOFOLLOW);
    ::close(dir);
    // A failed openat puts -1 here, which ends the loop and is returned as the failure.
    dir = child;
    start = slash + 1;
  }
  return dir;
}

}  // namespace

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::close(fd_of(handle_));
    handle_ = other.handle_;
    // The source gives up the descriptor, so one object is left to close it.
    other.handle_ = kNone;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (is_open()) ::close(fd_of(handle_));
}

// Returns the bytes read, which may be fewer than asked for, 0 at the end of the file and -1 on an
// error.
std::int64_t ReadableFile::read(void* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_of(handle_), into, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

std::optional<FileInfo> ReadableFile::info() const {
  struct stat st {};
  if (::fstat(fd_of(handle_), &st) != 0) return std::nullopt;
  return file_info_of(st);
}

void ReadableFile::expect_sequential_reading() { ::posix_fadvise(fd_of(handle_), 0, 0, POSIX_FADV_SEQUENTIAL); }

ReadableFile open_for_reading(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), kFileFlags);
  return fd < 0 ? ReadableFile() : ReadableFile(fd);
}

FolderFiles::~FolderFiles() {
  if (dir_ >= 0) ::close(fd_of(dir_));
}

ReadableFile FolderFiles::open(const std::string& folder, const std::string& name) {
  // After a failed open dir_ stays negative, so the next call tries again even for the same
  // folder.
  if (dir_ < 0 || folder != folder_) {
    if (dir_ >= 0) ::close(fd_of(dir_));
    dir_ = open_folder_beneath(root_, folder);
    folder_ = folder;
  }
  if (dir_ < 0) return ReadableFile();
  const int fd = ::openat(fd_of(dir_), name.c_str(), kFileFlags);
  return fd < 0 ? ReadableFile() : ReadableFile(fd);
}

}  // namespace veltrane
