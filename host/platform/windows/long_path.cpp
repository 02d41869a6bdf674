/*
 * Turns paths into the prefixed form of the wide API, and file times into Unix time.
 */
#include "platform/windows/long_path.h"

#include <cstdint>

namespace veltrane {

std::wstring long_path(const std::filesystem::path& path) {
  std::error_code ec;
  std::wstring text = std::filesystem::absolute(path, ec).wstring();
  if (ec) text = path.wstring();
  // The prefix turns off the system's own slash conversion, so it happens here first.
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  if (text.rfind(L"\\\\?\\", 0) == 0) return text;
  // \\server\share becomes \\?\UNC\server\share.
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

std::int64_t unix_nanoseconds(unsigned long low, unsigned long high) {
  constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
  const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
  // 10,000,000 ticks past the offset give 1,000,000,000 ns; times before 1970 come out negative.
  return (ticks - kTicksFrom1601To1970) * 100;
}

}  // namespace veltrane
