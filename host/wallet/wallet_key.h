#pragma once
// From a recovery phrase to the wallet's signing key and address.
#include <string>
#include <vector>

#include "crypto/ed25519.h"

namespace veltrane {

// The first 32 bytes of the phrase's BIP-39 seed (empty passphrase) as an
// Ed25519 secret.
Result<SigningKey> wallet_key_from_words(const std::vector<std::string>& words);
// "0x" + the first 40 lower-case hexadecimal digits of SHA-256(public key).
std::string wallet_address(const Ed25519PublicKey& public_key);

}  // namespace veltrane
