#pragma once
// The error codes of the platform layer that reach command answers.
namespace veltrane::platform_errors {

// The per-user folders cannot be resolved.
inline constexpr const char* kDirError = "DIR_ERROR";
// A folder of a walk cannot be listed, or an entry's metadata cannot be read.
inline constexpr const char* kReadDirFail = "READ_DIR_FAIL";
inline constexpr const char* kMetadataFail = "METADATA_FAIL";
// A folder the program needs cannot be made.
inline constexpr const char* kDirCreateFail = "DIR_CREATE_FAIL";
// No window to show a native dialog in (the page asks for the path instead),
// and a dialog the person closed without choosing.
inline constexpr const char* kNoNativeDialog = "NO_NATIVE_DIALOG";
inline constexpr const char* kDialogCancelled = "DIALOG_CANCELLED";

}  // namespace veltrane::platform_errors
