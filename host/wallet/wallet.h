#pragma once
// The wallet command bodies over the wallet slot of AppState and the keystore
// file in the per-user data folder.
#include <string>
#include <string_view>
#include <utility>

#include <optional>

#include "core/result.h"
#include "ports/dialogs.h"
#include "state/app_state.h"

namespace veltrane {

struct CreatedWallet {
  std::string phrase;
  std::string address;
};

Result<CreatedWallet> wallet_create(AppState& state);
Result<std::string> wallet_recover(AppState& state, std::string_view phrase, std::string_view pin);
Result<std::string> wallet_public_key(AppState& state);
// The address of the wallet a phrase recovers ("INVALID_MNEMONIC" when it is
// none): the page can tell the wallet already here from another one.
Result<std::string> wallet_phrase_address(std::string_view phrase);
bool wallet_exists();
Status wallet_save(AppState& state, std::string_view pin);
Result<std::string> wallet_load(AppState& state, std::string_view pin);
Result<std::string> sign_transaction(AppState& state, std::string_view message);

// The keystore copied, byte for byte and still encrypted under the PIN, to a
// file the person chooses. The PIN is checked first, as an unlock checks it
// (a wrong one stops here and counts as a wrong PIN). The file is the typed
// `path` (an absolute path of a new file in an existing folder, where there
// is no save dialog) or the one chosen in the save dialog. Readable by its
// owner only. Answers the file's path.
Result<std::string> wallet_backup_keystore(AppState& state, Dialogs& dialogs, std::string_view pin,
                                           const std::optional<std::string>& path);

}  // namespace veltrane
