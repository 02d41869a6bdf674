/*
 * Walks a folder depth first, in the order the system lists it, handing what is not a directory to
 * the visitor with its folder's relative path. An error or a visitor's refusal ends the whole
 * walk, but a refusal still answers success.
 */
#include "storage/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/storage_errors.h"

namespace veltrane {
namespace {

struct Walker {
  const WalkVisitor& visit;
  // A refusal leaves the result a success, so this flag is what makes the outer levels of the
  // recursion stop too.
  bool stopped = false;

  // Walks the directory open as fd (taken over and closed here).
  Status walk(int fd, const std::string& prefix) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return error(storage_errors::kReadDirFail);
    }
    Status result = done();
    for (;;) {
      // readdir answers null both at the end and on failure; errno, cleared beforehand, tells them
      // apart.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) {
        if (errno != 0) result = error(storage_errors::kReadDirFail);
        break;
      }
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      struct stat st{};
      if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result = error(storage_errors::kMetadataFail);
        break;
      }
      if (S_ISDIR(st.st_mode)) {
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          result = error(storage_errors::kReadDirFail);
          break;
        }
        result = walk(child, prefix.empty() ? std::string(name) : prefix + "/" + name);
        if (!result || stopped) break;
      } else if (!visit(prefix, name, st)) {
        stopped = true;
        break;
      }
    }
    ::closedir(dir);
    return result;
  }
};

}  // namespace

Status walk_folder(const std::string& root, const WalkVisitor& visit) {
  struct stat st{};
  if (::stat(root.c_str(), &st) != 0) return done();  // nothing there: an empty folder
  // The root may itself be a link to a folder; O_NOFOLLOW applies only below it.
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error(storage_errors::kReadDirFail);
  Walker walker{visit};
  return walker.walk(fd, "");
}

}  // namespace veltrane
