/*
 * Maps a whole file read-only and hands it out as a shared pointer with its size. The file is
 * opened, checked to be a disk file and no directory, measured and then mapped; an early return
 * first closes the handles still open. The pointer's deleter unmaps the view, so the bytes last
 * until the last owner is gone.
 */
#include "platform/mapped_file.h"

#include <windows.h>

namespace veltrane {

Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  const std::string shown = reinterpret_cast<const char*>(path.u8string().c_str());
  // Without FILE_SHARE_WRITE the open fails while another handle has the file open for writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return error("the file cannot be opened: " + shown);
  LARGE_INTEGER size{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return error("not a regular file: " + shown);
  }
  // Windows refuses to map a file of zero bytes, so an empty one gets a non-null pointer to a
  // static byte and a deleter that does nothing.
  if (size.QuadPart == 0) {
    CloseHandle(file);
    static const std::uint8_t none = 0;
    return MappedFile(std::shared_ptr<const std::uint8_t>(&none, [](const std::uint8_t*) {}), 0);
  }
  // The view keeps the mapping, and the mapping the file, open.
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) return error("the file cannot be mapped: " + shown);
  void* at = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (at == nullptr) return error("the file cannot be mapped: " + shown);
  return MappedFile(std::shared_ptr<const std::uint8_t>(static_cast<const std::uint8_t*>(at),
                                                        [](const std::uint8_t* p) { UnmapViewOfFile(p); }),
                    static_cast<std::size_t>(size.QuadPart));
}

}  // namespace veltrane
