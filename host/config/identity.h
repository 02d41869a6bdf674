#pragma once
// The application's identity, fixed at build time.
#include <string_view>

namespace veltrane::identity {

inline constexpr std::string_view kProductName = "Veltrane Node";
inline constexpr std::string_view kVersion = "0.1.3";
inline constexpr std::string_view kIdentifier = "com.orvik.veltrane-node";
inline constexpr std::string_view kAuthors = "Veltrane";
inline constexpr std::string_view kDescription = "VELTRANE NETWORK NODE App";
// The desktop entry's id, the icon's name and the window class on Linux desktops.
inline constexpr std::string_view kDesktopId = "network.veltrane.Node";
inline constexpr std::string_view kPackageName = "veltrane-node-beta";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Veltrane Node";
inline constexpr std::string_view kMainWindowContent = "index.html";
inline constexpr int kMainWindowWidth = 1200;
inline constexpr int kMainWindowHeight = 800;

struct VersionParts {
  int major = 0, minor = 0, patch = 0;
};
// kVersion's three numbers, for interfaces that take them one by one.
constexpr VersionParts version_parts(std::string_view version) {
  int parts[3] = {0, 0, 0};
  int i = 0;
  for (char c : version) {
    if (c == '.' && i < 2)
      ++i;
    else if (c >= '0' && c <= '9')
      parts[i] = parts[i] * 10 + (c - '0');
    else
      break;
  }
  return {parts[0], parts[1], parts[2]};
}
inline constexpr VersionParts kVersionParts = version_parts(kVersion);

}  // namespace veltrane::identity
