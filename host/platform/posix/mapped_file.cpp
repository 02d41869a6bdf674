/*
 * Maps a regular file read-only and shares the mapping through a shared_ptr, whose deleter unmaps
 * it when the last owner goes. The descriptor is closed at once, since a mapping stays valid
 * without it.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane {

Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return error("the file cannot be opened: " + path.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return error("not a regular file: " + path.string());
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    // mmap refuses a length of zero, so an empty file gets a non-null pointer to a static byte,
    // with size 0 and a deleter that does nothing.
    static const std::uint8_t none = 0;
    return MappedFile(std::shared_ptr<const std::uint8_t>(&none, [](const std::uint8_t*) {}), 0);
  }
  void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (at == MAP_FAILED) return error("the file cannot be mapped: " + path.string());
  return MappedFile(std::shared_ptr<const std::uint8_t>(
                        static_cast<const std::uint8_t*>(at),
                        [size](const std::uint8_t* p) { ::munmap(const_cast<std::uint8_t*>(p), size); }),
                    size);
}

}  // namespace veltrane
