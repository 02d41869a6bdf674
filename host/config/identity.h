#pragma once
// The application's identity, fixed at build time.
#include <string_view>

namespace veltrane::identity {

inline constexpr std::string_view kProductName = "Veltrane Node";
inline constexpr std::string_view kVersion = "0.1.3";
inline constexpr std::string_view kIdentifier = "com.orvik.veltrane-node";
inline constexpr std::string_view kAuthors = "Veltrane";
inline constexpr std::string_view kDescription = "VELTRANE NETWORK NODE App";
inline constexpr std::string_view kPackageName = "veltrane-node-beta";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Veltrane Node";
inline constexpr std::string_view kMainWindowContent = "index.html";
inline constexpr int kMainWindowWidth = 1200;
inline constexpr int kMainWindowHeight = 800;

}  // namespace veltrane::identity
