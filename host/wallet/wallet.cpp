/*
 * Moves a wallet's key between the slot in AppState and the encrypted keystore on disk. A created
 * wallet lives only in the slot until it is saved, while recovery fills the slot and saves under
 * one lock. Unlocking goes the other way, from the file through the PIN count into the slot, and a
 * keystore backup starts with such an unlock. The public key and signatures come from the slot
 * alone, so both fail while it is empty.
 */
#include "wallet/wallet.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/text.h"
#include "crypto/base64.h"
#include "crypto/bytes.h"
#include "crypto/crypto_errors.h"
#include "crypto/random.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "wallet/bip39.h"
#include "wallet/keystore.h"
#include "wallet/keystore_backups.h"
#include "wallet/pin_attempts.h"
#include "wallet/wallet_errors.h"
#include "wallet/wallet_key.h"

namespace veltrane {
namespace {

constexpr const char* kKeystoreFile = "wallet.json";

// Wall-clock time, because PinAttempts stores the last failure's time on disk and compares it
// after a restart, when a steady clock may have begun anew.
std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The save steps, with the slot's lock held by the caller for all of them.
Status save_slot(std::optional<SigningKey>& slot, std::string_view pin) {
  if (!slot) return error(wallet_errors::kNoWallet);
  auto secret = slot->secret();
  if (!secret) return error(wallet_errors::kEncryptFailed);
  auto record = seal_secret(*secret, pin);
  if (!record) return std::move(record).take_error();
  auto folder = per_user_data_folder();
  if (!folder) return error(wallet_errors::kDirError);
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return error(wallet_errors::kDirCreateFail);
  const std::string text = keystore_to_json(*record);
  // A recovery with another phrase must not destroy the only copy of a key
  // whose phrase was never written down.
  if (!keep_backup_of_keystore(*folder)) return error(wallet_errors::kWriteFail);
  if (!write_file_atomically(*folder / kKeystoreFile, text)) return error(wallet_errors::kWriteFail);
  // Must get the very text just written, since the note is matched to the keystore by digest. If
  // the program stops before this line, the old note no longer fits the new file and is ignored.
  note_keystore_owner(*folder, text, wallet_address(slot->public_key()));
  return done();
}

// The key a recovery phrase gives (its words wiped once read).
Result<SigningKey> key_of_phrase(std::string_view phrase) {
  auto words = bip39_parse(phrase);
  if (!words) return std::move(words).take_error();
  auto key = wallet_key_from_words(*words);
  for (auto& w : *words) wipe(w);
  if (!key) return error(wallet_errors::kInvalidMnemonic);
  return key;
}

}  // namespace

Result<CreatedWallet> wallet_create(AppState& state) {
  // 16 bytes are 128 bits; BIP-39 adds 4 checksum bits, and the 132 bits make 12 words of 11 bits
  // each.
  Secret<16> entropy;
  if (!random_bytes({entropy.data(), entropy.size()})) return error(crypto_errors::kRandomFail);
  std::string phrase = bip39_phrase_from_entropy(entropy.view());
  // Parsed back and derived as a typed phrase is, so the phrase handed out recovers this same key.
  auto words = bip39_parse(phrase);
  if (!words) return std::move(words).take_error();
  auto key = wallet_key_from_words(*words);
  for (auto& w : *words) wipe(w);
  if (!key) return std::move(key).take_error();
  const std::string address = wallet_address(key->public_key());
  state.replace_wallet(std::move(key).value());
  return CreatedWallet{std::move(phrase), address};
}

Result<std::string> wallet_recover(AppState& state, std::string_view phrase, std::string_view pin) {
  auto key = key_of_phrase(phrase);
  if (!key) return std::move(key).take_error();
  const std::string address = wallet_address(key->public_key());
  // The recovered key stays in the slot even when the save fails.
  auto saved = state.with_wallet([&](std::optional<SigningKey>& slot) {
    // The phrase was checked before the lock, so a bad one leaves the current wallet in place.
    // Filling the slot and saving under one lock keeps another command from changing it in
    // between.
    slot = std::move(key).value();
    return save_slot(slot, pin);
  });
  if (!saved) return std::move(saved).take_error();
  return address;
}

Result<std::string> wallet_phrase_address(std::string_view phrase) {
  auto key = key_of_phrase(phrase);
  if (!key) return std::move(key).take_error();
  return wallet_address(key->public_key());
}

Result<std::string> wallet_public_key(AppState& state) {
  return state.with_wallet([](std::optional<SigningKey>& slot) -> Result<std::string> {
    if (!slot) return error(wallet_errors::kWalletNotInitialized);
    return base64_encode(slot->public_key());
  });
}

// Tells only that the file is there, not that it can be unlocked. A file-system error answers
// false, as the error_code overload does not throw.
bool wallet_exists() {
  auto folder = per_user_data_folder();
  if (!folder) return false;
  std::error_code ec;
  return std::filesystem::exists(*folder / kKeystoreFile, ec);
}

Status wallet_save(AppState& state, std::string_view pin) {
  return state.with_wallet([&](std::optional<SigningKey>& slot) { return save_slot(slot, pin); });
}

Result<std::string> wallet_load(AppState& state, std::string_view pin) {
  auto folder = per_user_data_folder();
  if (!folder) return error(wallet_errors::kDirError);
  auto text = read_record_file(*folder / kKeystoreFile);
  if (!text) return error(wallet_errors::kNoWalletFile);
  auto record = keystore_from_json(*text);
  if (!record) return std::move(record).take_error();
  // Counted by salt, so failures against one keystore do not hold up another. A file that does not
  // parse has already returned and costs no try.
  PinAttempts attempts(*folder, hex_lower(record->salt), unix_seconds_now());
  // With five failures counted, the last one this very second, the answer is PIN_WAIT_30; a sixth
  // makes it 60.
  if (auto wait = attempts.wait()) return error(wallet_errors::kPinWaitPrefix + std::to_string(*wait));
  // From here the try stands as a wrong PIN until a later line says otherwise: DECRYPT_FAIL from
  // open_secret leaves it counted, its other errors take it back, and success clears the count.
  // Calling failed() as well would count it twice.
  if (!attempts.begin_try()) return error(wallet_errors::kAttemptNotRecorded);
  auto secret = open_secret(*record, pin);
  if (!secret && secret.error() != wallet_errors::kDecryptFail) attempts.not_a_try();
  if (!secret) return std::move(secret).take_error();
  auto key = SigningKey::from_secret(*secret);
  if (!key) return error(wallet_errors::kDecryptFail);
  attempts.succeeded();
  const std::string address = wallet_address(key->public_key());
  note_keystore_owner(*folder, *text, address);
  state.replace_wallet(std::move(key).value());
  return address;
}

Result<std::string> sign_transaction(AppState& state, std::string_view message) {
  return state.with_wallet([&](std::optional<SigningKey>& slot) -> Result<std::string> {
    if (!slot) return error(wallet_errors::kWalletNotInitialized);
    auto signature = slot->sign(as_bytes(message));
    if (!signature) return std::move(signature).take_error();
    return base64_encode(*signature);
  });
}

namespace {

// A typed backup file: absolute ("~/" is the home folder), a new file, in a
// folder that exists.
Result<std::filesystem::path> typed_backup_file(const std::string& typed) {
  namespace fs = std::filesystem;
  const std::string text = expand_home(typed);
  if (text.find('\0') != std::string::npos || !is_valid_utf8(text)) return error(wallet_errors::kBackupPathNotAbsolute);
  fs::path file = path_of_text(text).lexically_normal();
  if (!file.is_absolute() || !file.has_filename()) return error(wallet_errors::kBackupPathNotAbsolute);
  std::error_code ec;
  if (!fs::is_directory(file.parent_path(), ec)) return error(wallet_errors::kBackupFolderMissing);
  // symlink_status looks at the link itself, so a dangling link also counts as an existing file.
  if (fs::exists(fs::symlink_status(file, ec))) return error(wallet_errors::kBackupFileExists);
  return file;
}

}  // namespace

Result<std::string> wallet_backup_keystore(AppState& state, Dialogs& dialogs, std::string_view pin,
                                           const std::optional<std::string>& path) {
  auto address = wallet_load(state, pin);
  if (!address) return std::move(address).take_error();
  auto folder = per_user_data_folder();
  if (!folder) return error(wallet_errors::kDirError);
  auto text = read_record_file(*folder / kKeystoreFile);
  if (!text) return error(wallet_errors::kNoWalletFile);

  std::filesystem::path file;
  if (path) {
    auto typed = typed_backup_file(*path);
    if (!typed) return std::move(typed).take_error();
    file = *typed;
  } else {
    if (!dialogs.has_window()) return error(wallet_errors::kNoNativeDialog);
    // Ten characters are "0x" and eight digits, as in veltrane-keystore-0x1a2b3c4d.json.
    const std::string suggested = "veltrane-keystore-" + address->substr(0, 10) + ".json";
    auto chosen = dialogs.save_file("Save encrypted keystore backup", suggested);
    if (!chosen) return error(wallet_errors::kNoNativeDialog);
    if (!*chosen) return error(wallet_errors::kDialogCancelled);
    file = **chosen;
  }
  std::error_code ec;
  // The dialog may name an existing file, even the live keystore by another path or link. For a
  // file not there yet, equivalent sets ec and answers false, so the write goes on.
  if (std::filesystem::equivalent(file, *folder / kKeystoreFile, ec)) return error(wallet_errors::kBackupFileExists);
  if (!write_file_atomically(file, *text)) return error(wallet_errors::kWriteFail);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  return text_of_path(file);
}

}  // namespace veltrane
