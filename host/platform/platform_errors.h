#pragma once
// The error codes of the platform layer that reach command answers.
namespace veltrane::platform_errors {

// The per-user folders cannot be resolved.
inline constexpr const char* kDirError = "DIR_ERROR";

}  // namespace veltrane::platform_errors
