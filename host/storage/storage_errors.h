#pragma once
// Every error text of the storage commands.
namespace veltrane::storage_errors {

inline constexpr const char* kInvalidStorageSize = "INVALID_STORAGE_SIZE";
inline constexpr const char* kDirError = "DIR_ERROR";
inline constexpr const char* kDirCreateFail = "DIR_CREATE_FAIL";
inline constexpr const char* kMetaSerializeFail = "STORAGE_META_SERIALIZE_FAIL";
inline constexpr const char* kMetaWriteFail = "STORAGE_META_WRITE_FAIL";
inline constexpr const char* kMetaReadFail = "STORAGE_META_READ_FAIL";
inline constexpr const char* kMetaParseFail = "STORAGE_META_PARSE_FAIL";
inline constexpr const char* kReadDirFail = "READ_DIR_FAIL";
inline constexpr const char* kMetadataFail = "METADATA_FAIL";
inline constexpr const char* kReadFileFail = "READ_FILE_FAIL";
inline constexpr const char* kPathStripFail = "PATH_STRIP_FAIL";
inline constexpr const char* kStoragePathRequired = "STORAGE_PATH_REQUIRED";
inline constexpr const char* kOpenStorageFolderFail = "OPEN_STORAGE_FOLDER_FAIL";
inline constexpr const char* kDialogCancelled = "DIALOG_CANCELLED";

}  // namespace veltrane::storage_errors
