/*
 * Builds one FileInfo from an open handle by joining two system queries, the second needed for the
 * change time. If either fails there is no result, rather than a partly filled one.
 */
#include "platform/windows/handle_info.h"

#include "platform/windows/long_path.h"

namespace veltrane {

std::optional<FileInfo> info_of_handle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION by_handle{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(file, &by_handle) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  FileInfo info;
  // Tested before the folder attribute, since a link to a folder carries both.
  if (by_handle.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    info.kind = FileKind::link;
  else if (by_handle.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    info.kind = FileKind::folder;
  else
    info.kind = GetFileType(file) == FILE_TYPE_DISK ? FileKind::regular : FileKind::other;
  // Joins two 32-bit halves: high 1 and low 5 give 4294967301.
  info.size = (static_cast<std::uint64_t>(by_handle.nFileSizeHigh) << 32) | by_handle.nFileSizeLow;
  info.modified_ns =
      unix_nanoseconds(by_handle.ftLastWriteTime.dwLowDateTime, by_handle.ftLastWriteTime.dwHighDateTime);
  // ChangeTime is a single 64-bit number, split here into the low and high halves that
  // unix_nanoseconds takes.
  info.changed_ns =
      unix_nanoseconds(static_cast<unsigned long>(basic.ChangeTime.QuadPart & 0xffffffff),
                       static_cast<unsigned long>(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart) >> 32));
  info.file_id = (static_cast<std::uint64_t>(by_handle.nFileIndexHigh) << 32) | by_handle.nFileIndexLow;
  info.volume = by_handle.dwVolumeSerialNumber;
  return info;
}

HANDLE open_for_attributes(const std::wstring& path) {
  // Backup semantics are required to open a folder. The caller closes the handle.
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace veltrane
