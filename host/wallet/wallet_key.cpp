/*
 * Derives the signing key from half of the 64-byte seed, and the 42-character address from the
 * first 20 of the hash's 32 bytes.
 */
#include "wallet/wallet_key.h"

#include "crypto/digest.h"
#include "wallet/bip39.h"

namespace veltrane {

Result<SigningKey> wallet_key_from_words(const std::vector<std::string>& words) {
  const Bip39Seed seed = bip39_seed(words);
  const Ed25519Secret secret(ByteView(seed.data(), 32));
  return SigningKey::from_secret(secret);
}

std::string wallet_address(const Ed25519PublicKey& public_key) {
  return "0x" + hex_lower(sha256(public_key)).substr(0, 40);
}

}  // namespace veltrane
