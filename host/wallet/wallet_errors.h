#pragma once
// Every error text of the wallet commands.
#include "platform/platform_errors.h"

namespace veltrane::wallet_errors {

inline constexpr const char* kNoWallet = "NO_WALLET";
inline constexpr const char* kDirError = platform_errors::kDirError;
inline constexpr const char* kKeyDerivationFailed = "KEY_DERIVATION_FAILED";
inline constexpr const char* kCipherInitFailed = "CIPHER_INIT_FAILED";
inline constexpr const char* kEncryptFailed = "ENCRYPT_FAILED";
inline constexpr const char* kDirCreateFail = platform_errors::kDirCreateFail;
inline constexpr const char* kSerializeFail = "SERIALIZE_FAIL";
inline constexpr const char* kWriteFail = "WRITE_FAIL";
inline constexpr const char* kNoWalletFile = "NO_WALLET_FILE";
inline constexpr const char* kParseFail = "PARSE_FAIL";
inline constexpr const char* kCipherFail = "CIPHER_FAIL";
inline constexpr const char* kDecryptFail = "DECRYPT_FAIL";
inline constexpr const char* kInvalidMnemonic = "INVALID_MNEMONIC";
inline constexpr const char* kWalletNotInitialized = "WALLET_NOT_INITIALIZED";
// Saving a keystore backup: no window for the save dialog (the page asks for
// the path), the dialog cancelled, and a typed path that cannot be used.
inline constexpr const char* kNoNativeDialog = platform_errors::kNoNativeDialog;
inline constexpr const char* kDialogCancelled = platform_errors::kDialogCancelled;
inline constexpr const char* kBackupPathNotAbsolute = "BACKUP_PATH_NOT_ABSOLUTE";
inline constexpr const char* kBackupFolderMissing = "BACKUP_FOLDER_MISSING";
inline constexpr const char* kBackupFileExists = "BACKUP_FILE_EXISTS";
// Followed by the seconds to wait: "PIN_WAIT_30" (too many wrong PINs in a row).
inline constexpr const char* kPinWaitPrefix = "PIN_WAIT_";
// The try could not be counted on disk (a full disk): it is not made.
inline constexpr const char* kAttemptNotRecorded = "PIN_ATTEMPT_NOT_RECORDED";

}  // namespace veltrane::wallet_errors
