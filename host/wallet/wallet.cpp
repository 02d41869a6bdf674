#include "wallet/wallet.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "crypto/base64.h"
#include "crypto/bytes.h"
#include "crypto/crypto_errors.h"
#include "crypto/random.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "wallet/bip39.h"
#include "wallet/keystore.h"
#include "wallet/pin_attempts.h"
#include "wallet/wallet_errors.h"
#include "wallet/wallet_key.h"

namespace veltrane {
namespace {

constexpr const char* kKeystoreFile = "wallet.json";
constexpr const char* kBackupFolder = "backups";
constexpr std::size_t kBackupsKept = 5;

std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "wallet-20261215T163501.123456Z.json": names sort in the order they were made.
std::string backup_name() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "wallet-%04d%02d%02dT%02d%02d%02d.%06lldZ.json", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long long>(micros));
  return text;
}

// Keeps the keystore about to be replaced in backups/ (newest five): a
// recovery with another phrase must not destroy the only copy of a key whose
// phrase was never written down.
bool keep_backup_of(const std::filesystem::path& folder) {
  const auto current = folder / kKeystoreFile;
  std::error_code ec;
  if (!std::filesystem::exists(current, ec)) return true;
  auto text = read_record_file(current);
  if (!text) return true;  // nothing readable to keep (a folder, a pipe): it is no keystore
  const auto backups = folder / kBackupFolder;
  std::filesystem::create_directory(backups, ec);
  std::filesystem::permissions(backups, std::filesystem::perms::owner_all, ec);
  // A second name for the file about to be replaced: nothing is copied, and
  // the content is already on disk. A copy only where links are not possible.
  const auto backup = backups / backup_name();
  if (::link(current.c_str(), backup.c_str()) != 0 && !write_file_atomically(backup, *text)) return false;
  std::vector<std::filesystem::path> kept;
  for (std::filesystem::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("wallet-") && name.ends_with(".json")) kept.push_back(it->path());
  }
  std::sort(kept.begin(), kept.end());
  for (std::size_t i = 0; i + kBackupsKept < kept.size(); ++i) std::filesystem::remove(kept[i], ec);
  return true;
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
  if (!keep_backup_of(*folder)) return error(wallet_errors::kWriteFail);
  if (!write_file_atomically(*folder / kKeystoreFile, text)) return error(wallet_errors::kWriteFail);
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
