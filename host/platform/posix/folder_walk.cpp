#include "platform/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform_errors.h"
#include "platform/posix/file_info_of.h"

namespace veltrane {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// An entry of a folder and its type as the listing gives it (DT_UNKNOWN
// where the file system does not say).
struct Listed {
  std::string name;
  unsigned char type;
};

// The entries of the directory open as fd, in the order the system lists them.
bool list_entries(int fd, std::vector<Listed>& entries) {
  const int copy = ::dup(fd);  // closedir closes the descriptor it was given
  if (copy < 0) return false;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return false;
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      ok = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      entries.push_back({entry->d_name, entry->d_type});
  }
  ::closedir(dir);
  return ok;
}

// One folder on the way down: the entries still to visit, and how long the
// path from the root was before this folder's name was added to it.
struct Frame {
  std::size_t outer_length = 0;
  std::vector<Listed> entries;
  std::size_t next = 0;
};

}  // namespace

// The walk keeps an explicit stack, so any depth is walked without growing
// the thread's stack, and holds one descriptor at a time: it steps into a
// child with openat and back out through "..", never by a full path.
Status walk_folder(const std::string& root, const WalkVisitor& visit, WalkExamines examines) {
  struct stat root_st {};
  if (::stat(root.c_str(), &root_st) != 0) return done();  // nothing there: an empty folder
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error(platform_errors::kReadDirFail);
  std::vector<Frame> stack(1);
  std::string prefix;  // the current folder's path from the root
  Status result = list_entries(fd, stack.back().entries) ? done() : Status(error(platform_errors::kReadDirFail));
  while (result && !stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      prefix.resize(top.outer_length);
      stack.pop_back();
      if (stack.empty()) break;
      const int parent = ::openat(fd, "..", kDirFlags);
      ::close(fd);
      fd = parent;
      if (fd < 0) return error(platform_errors::kReadDirFail);
      continue;
    }
    const auto& [name, type] = top.entries[top.next++];
    if (type == DT_REG && examines == WalkExamines::all_but_regular_files) {
      if (!visit(prefix, name, nullptr)) break;
      continue;
    }
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      result = error(platform_errors::kMetadataFail);
      break;
    }
    if (!S_ISDIR(st.st_mode)) {
      const FileInfo info = file_info_of(st);
      if (!visit(prefix, name, &info)) break;
      continue;
    }
    const int child = ::openat(fd, name.c_str(), kDirFlags);
    if (child < 0) {
      result = error(platform_errors::kReadDirFail);
      break;
    }
    ::close(fd);
    fd = child;
    Frame next{prefix.size(), {}, 0};
    prefix += prefix.empty() ? name : "/" + name;
    if (!list_entries(fd, next.entries)) result = error(platform_errors::kReadDirFail);
    stack.push_back(std::move(next));
  }
  if (fd >= 0) ::close(fd);
  return result;
}

}  // namespace veltrane
