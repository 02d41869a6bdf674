#pragma once
// Every error text of the storage commands.
#include "platform/platform_errors.h"

namespace veltrane::storage_errors {

inline constexpr const char* kInvalidStorageSize = "INVALID_STORAGE_SIZE";
inline constexpr const char* kDirError = platform_errors::kDirError;
inline constexpr const char* kDirCreateFail = platform_errors::kDirCreateFail;
inline constexpr const char* kMetaSerializeFail = "STORAGE_META_SERIALIZE_FAIL";
inline constexpr const char* kMetaWriteFail = "STORAGE_META_WRITE_FAIL";
inline constexpr const char* kMetaReadFail = "STORAGE_META_READ_FAIL";
inline constexpr const char* kMetaParseFail = "STORAGE_META_PARSE_FAIL";
inline constexpr const char* kReadDirFail = platform_errors::kReadDirFail;
inline constexpr const char* kMetadataFail = platform_errors::kMetadataFail;
inline constexpr const char* kReadFileFail = "READ_FILE_FAIL";
inline constexpr const char* kPathStripFail = "PATH_STRIP_FAIL";
inline constexpr const char* kStoragePathRequired = "STORAGE_PATH_REQUIRED";
inline constexpr const char* kOpenStorageFolderFail = "OPEN_STORAGE_FOLDER_FAIL";
inline constexpr const char* kDialogCancelled = platform_errors::kDialogCancelled;
// Followed by the whole gigabytes the folder could hold (its disk's free
// space and what it holds already): "NOT_ENOUGH_SPACE_75".
inline constexpr const char* kNotEnoughSpacePrefix = "NOT_ENOUGH_SPACE_";
// The chosen folder's name is not valid UTF-8: the pages could only ever hold
// a different name for it.
inline constexpr const char* kFolderNameNotUtf8 = "FOLDER_NAME_NOT_UTF8";
// No window to show the folder picker in: the page asks for the path.
inline constexpr const char* kNoNativeDialog = platform_errors::kNoNativeDialog;
// A typed folder path that cannot be the storage folder.
inline constexpr const char* kFolderNotAbsolute = "FOLDER_NOT_ABSOLUTE";
inline constexpr const char* kNotAFolder = "NOT_A_FOLDER";
inline constexpr const char* kFolderNotWritable = "FOLDER_NOT_WRITABLE";

}  // namespace veltrane::storage_errors
