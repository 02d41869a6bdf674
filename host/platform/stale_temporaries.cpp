/*
 * Deletes leftover temporary files directly in one folder and returns how many went. A file that
 * cannot be checked or removed is passed over uncounted, and a listing error ends the walk with
 * the count so far.
 */
#include <algorithm>

#include "platform/files.h"
#include "platform/path_text.h"

namespace veltrane {

std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::initializer_list<std::string_view> names) {
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = text_of_path(it->path().filename());
    const bool ours = std::any_of(names.begin(), names.end(), [&](std::string_view name) {
      const std::string prefix = "." + std::string(name) + ".";
      // With the name "key" the prefix is ".key.", so ".key.aB3xY9" matches: 5 + 6 characters.
      return file.size() == prefix.size() + 6 && file.compare(0, prefix.size(), prefix) == 0;
    });
    std::error_code file_ec;
    if (!ours || !it->is_regular_file(file_ec) || file_ec) continue;
    if (std::filesystem::remove(it->path(), file_ec) && !file_ec) ++removed;
  }
  return removed;
}

}  // namespace veltrane
