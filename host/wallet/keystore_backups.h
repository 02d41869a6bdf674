#pragma once
// Earlier keystores in backups/. A keystore is replaced by a PIN change (the
// same wallet) or by a recovery with another phrase (another wallet, perhaps
// one whose phrase was never written down). The keystore itself does not say
// whose it is, so the address of the wallet in "wallet.json" is noted beside
// it ("wallet.owner.json", with the keystore's digest, so a note that no
// longer fits the file is ignored), and each backup's name carries that
// address. Pruning keeps the newest five, and the newest backup of every
// address; a backup whose wallet is not known is never pruned.
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

// Notes `address` as the owner of the keystore whose text is `keystore_text`.
void note_keystore_owner(const std::filesystem::path& folder, std::string_view keystore_text, std::string_view address);

// Keeps the keystore about to be replaced in backups/ and prunes; false when
// it could not be kept (then it must not be replaced).
bool keep_backup_of_keystore(const std::filesystem::path& folder);

}  // namespace veltrane
