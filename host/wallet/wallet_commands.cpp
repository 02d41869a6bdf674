#include "wallet/wallet_commands.h"

#include "core/command.h"
#include "wallet/bip39.h"
#include "wallet/wallet.h"

namespace veltrane {

// The page receives a created wallet as [phrase, address].
void to_json(Json& j, const CreatedWallet& w) { j = Json::array({w.phrase, w.address}); }

// A phrase's check as the page reads it: {"problem": "none" | "unreadable" |
// "word_count" | "unknown_word" | "checksum", "position", "words"}. The
// words themselves never come back.
void to_json(Json& j, const PhraseCheck& c) {
  static constexpr const char* kNames[] = {"none", "unreadable", "word_count", "unknown_word", "checksum"};
  j = Json{{"problem", kNames[static_cast<int>(c.problem)]}, {"position", c.position}, {"words", c.words}};
}

void add_wallet_commands(Router& router, AppState& state, Dialogs& dialogs) {
  command(router, {"wallet_create", Lane::wallet}, [&state] { return wallet_create(state); });
  command(
      router, {"wallet_recover", Lane::wallet},
      [&state](const std::string& phrase, const std::string& pin) { return wallet_recover(state, phrase, pin); },
      str("mnemonicPhrase"), str("pin"));
  // A phrase that is one also answers the address of its wallet.
  command(
      router, {"wallet_check_phrase", Lane::wallet},
      [](const std::string& phrase) {
        Json answer = bip39_check(phrase);
        if (answer["problem"] == "none")
          if (auto address = wallet_phrase_address(phrase)) answer["address"] = *address;
        return answer;
      },
      str("mnemonicPhrase"));
  command(
      router, {"wallet_backup_keystore", Lane::wallet},
      [&state, &dialogs](const std::string& pin, const std::optional<std::string>& path) {
        return wallet_backup_keystore(state, dialogs, pin, path);
      },
      str("pin"), opt_str("path"));
  // The balance the pages show, for the tray's status line (null: locked).
  command(
      router, {"tray_status", Lane::shell},
      [&state](const std::optional<double>& balance) { state.set_shown_balance(balance); }, opt_number("balance"));
  command(router, {"wallet_public_key", Lane::wallet}, [&state] { return wallet_public_key(state); });
  command(router, {"wallet_exists", Lane::wallet}, [] { return wallet_exists(); });
  command(
      router, {"wallet_save", Lane::wallet}, [&state](const std::string& pin) { return wallet_save(state, pin); },
      str("pin"));
  command(
      router, {"wallet_load", Lane::wallet}, [&state](const std::string& pin) { return wallet_load(state, pin); },
      str("pin"));
  command(
      router, {"sign_transaction", Lane::wallet},
      [&state](const std::string& message) { return sign_transaction(state, message); }, str("message"));
}

}  // namespace veltrane
