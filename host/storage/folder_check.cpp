/*
 * Turns typed text into a normalised path, stopping at the first test that fails: the text, then
 * the form of the path, then the disk. A folder that exists is judged by itself, one that does not
 * by its nearest existing ancestor.
 */
#include "storage/folder_check.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "storage/storage_errors.h"

namespace veltrane {

namespace fs = std::filesystem;

Result<std::string> check_storage_folder(const std::string& typed) {
  if (is_blank(typed)) return error(storage_errors::kStoragePathRequired);
  if (typed.find('\0') != std::string::npos || !is_valid_utf8(typed)) return error(storage_errors::kFolderNameNotUtf8);
  fs::path path = path_of_text(expand_home(typed)).lexically_normal();
  if (!path.is_absolute()) return error(storage_errors::kFolderNotAbsolute);
  // Normalising keeps a trailing slash as an empty last name. "/data/x/" becomes "/data/x" here,
  // so that parent_path() below goes up a real level.
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();

  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return error(storage_errors::kNotAFolder);
    if (!can_write_in(path)) return error(storage_errors::kFolderNotWritable);
    return text_of_path(path);
  }
  // Not there yet: the nearest folder above it that exists must take a new folder.
  for (fs::path above = path.parent_path();; above = above.parent_path()) {
    const auto above_status = fs::status(above, ec);
    if (fs::exists(above_status)) {
      if (!fs::is_directory(above_status)) return error(storage_errors::kNotAFolder);
      if (!can_write_in(above)) return error(storage_errors::kFolderNotWritable);
      return text_of_path(path);
    }
    // The root is its own parent: without this stop the loop would never end.
    if (above == above.root_path()) return error(storage_errors::kFolderNotWritable);
  }
}

}  // namespace veltrane
