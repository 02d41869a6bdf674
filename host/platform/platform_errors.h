#pragma once
// The error codes of the platform layer that reach command answers.
namespace veltrane::platform_errors {

// The per-user folders cannot be resolved.
inline constexpr const char* kDirError = "DIR_ERROR";
// A folder of a walk cannot be listed, or an entry's metadata cannot be read.
inline constexpr const char* kReadDirFail = "READ_DIR_FAIL";
inline constexpr const char* kMetadataFail = "METADATA_FAIL";

}  // namespace veltrane::platform_errors
