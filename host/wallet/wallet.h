#pragma once
// The wallet command bodies over the wallet slot of AppState and the keystore
// file in the per-user data folder.
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "state/app_state.h"

namespace veltrane {

struct CreatedWallet {
  std::string phrase;
  std::string address;
};

Result<CreatedWallet> wallet_create(AppState& state);
Result<std::string> wallet_recover(AppState& state, std::string_view phrase, std::string_view pin);
Result<std::string> wallet_public_key(AppState& state);
bool wallet_exists();
Status wallet_save(AppState& state, std::string_view pin);
Result<std::string> wallet_load(AppState& state, std::string_view pin);
Result<std::string> sign_transaction(AppState& state, std::string_view message);

}  // namespace veltrane
