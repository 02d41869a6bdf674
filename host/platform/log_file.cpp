#include "platform/log_file.h"

#include <system_error>

#include "platform/path_text.h"

namespace veltrane {

LogFile::LogFile(std::filesystem::path path, std::size_t max_bytes, int kept)
    : path_(std::move(path)), max_bytes_(max_bytes), kept_(kept) {}

Status LogFile::attach() {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) return error("cannot create the log folder " + text_of_path(path_.parent_path()) + ": " + ec.message());
  rotate_if_large();
  auto opened = reopen();
  attached_ = static_cast<bool>(opened);
  return opened;
}

void LogFile::rotate_if_large() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec || size < max_bytes_) return;
  rotate();
  // Standard error still points at the renamed file (Linux) or at nothing
  // (Windows, which renames no open file).
  if (attached_) (void)reopen();
}

}  // namespace veltrane
