/*
 * Adds up the entries that the folder walk reports; when the walk fails midway, its error is
 * answered and the partial sums are dropped.
 */
#include "storage/folder_usage.h"

#include "platform/folder_walk.h"
#include "platform/path_text.h"

namespace veltrane {

Result<FolderUsage> folder_usage(const std::filesystem::path& folder) {
  FolderUsage usage;
  auto walked = walk_folder(text_of_path(folder), [&](std::string_view, std::string_view, const FileInfo* info) {
    usage.bytes_used += info->size;
    ++usage.file_count;
    return true;
  });
  if (!walked) return std::move(walked).take_error();
  return usage;
}

}  // namespace veltrane
