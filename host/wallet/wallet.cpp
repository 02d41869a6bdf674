#include "wallet/wallet.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "crypto/base64.h"
#include "crypto/bytes.h"
#include "crypto/crypto_errors.h"
#include "crypto/random.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "wallet/bip39.h"
#include "wallet/keystore.h"
#include "wallet/keystore_backups.h"
#include "wallet/pin_attempts.h"
#include "wallet/wallet_errors.h"
#include "wallet/wallet_key.h"

namespace veltrane {
namespace {

constexpr const char* kKeystoreFile = "wallet.json";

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
  note_keystore_owner(*folder, text, wallet_address(slot->public_key()));
  return done();
}

}  // namespace

Result<CreatedWallet> wallet_create(AppState& state) {
  Secret<16> entropy;
  if (!random_bytes({entropy.data(), entropy.size()})) return error(crypto_errors::kRandomFail);
  std::string phrase = bip39_phrase_from_entropy(entropy.view());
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
  auto words = bip39_parse(phrase);
  if (!words) return std::move(words).take_error();
  auto key = wallet_key_from_words(*words);
  for (auto& w : *words) wipe(w);
  if (!key) return error(wallet_errors::kInvalidMnemonic);
  const std::string address = wallet_address(key->public_key());
  // The recovered key stays in the slot even when the save fails.
  auto saved = state.with_wallet([&](std::optional<SigningKey>& slot) {
    slot = std::move(key).value();
    return save_slot(slot, pin);
  });
  if (!saved) return std::move(saved).take_error();
  return address;
}

Result<std::string> wallet_public_key(AppState& state) {
  return state.with_wallet([](std::optional<SigningKey>& slot) -> Result<std::string> {
    if (!slot) return error(wallet_errors::kWalletNotInitialized);
    return base64_encode(slot->public_key());
  });
}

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
  PinAttempts attempts(*folder, hex_lower(record->salt), unix_seconds_now());
  if (auto wait = attempts.wait()) return error(wallet_errors::kPinWaitPrefix + std::to_string(*wait));
  auto secret = open_secret(*record, pin);
  if (!secret && secret.error() == wallet_errors::kDecryptFail) attempts.failed();
  if (!secret) return std::move(secret).take_error();
  auto key = SigningKey::from_secret(*secret);
  if (!key) {
    attempts.failed();
    return error(wallet_errors::kDecryptFail);
  }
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

}  // namespace veltrane
