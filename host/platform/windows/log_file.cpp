#include "platform/log_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/windows/wide.h"

namespace veltrane {
namespace {

std::string shown(const std::filesystem::path& path) { return utf8(path.wstring()); }

}  // namespace

// The C runtime's standard error, where the program and its libraries write.
Status LogFile::reopen() {
  const int fd =
      _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return error("cannot open the log file " + shown(path_));
  std::fflush(stderr);
  const bool ok = _dup2(fd, 2) == 0;
  _close(fd);
  if (!ok) return error("cannot send standard error to the log");
  return done();
}

// veltrane-node.log → .1 → .2 …; the oldest beyond `kept` goes. A file still
// open elsewhere stays where it is.
void LogFile::rotate() {
  std::error_code ec;
  const std::wstring base = path_.wstring();
  const auto numbered = [&](int i) { return std::filesystem::path(base + L"." + std::to_wstring(i)); };
  std::filesystem::remove(numbered(kept_), ec);
  for (int i = kept_ - 1; i >= 1; --i) std::filesystem::rename(numbered(i), numbered(i + 1), ec);
  if (attached_) {
    // Windows renames no open file: standard error lets go of it first.
    std::fflush(stderr);
    const int nul = _wopen(L"NUL", _O_WRONLY);
    if (nul >= 0) {
      _dup2(nul, 2);
      _close(nul);
    }
  }
  std::filesystem::rename(path_, numbered(1), ec);
}

}  // namespace veltrane
