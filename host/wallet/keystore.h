#pragma once
// The keystore "wallet.json": the wallet's 32-byte secret encrypted with
// AES-256-GCM under a key that Argon2id derives from the PIN.
#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/bytes.h"
#include "crypto/ed25519.h"

namespace veltrane {

struct Keystore {
  Bytes salt;        // 16 bytes when written
  Bytes nonce;       // 12 bytes when written
  Bytes ciphertext;  // 32-byte secret + 16-byte tag when written
};

using PinKey = Secret<32>;

// {"salt":[...],"nonce":[...],"ciphertext":[...]}: compact, in that order.
std::string keystore_to_json(const Keystore& k);
// Any key order and whitespace, unknown keys ignored, the three keys required
// and not repeated, elements 0 to 255; or the array [salt, nonce, ciphertext].
// Fails with "PARSE_FAIL".
Result<Keystore> keystore_from_json(std::string_view text);

// Argon2id v19, 19456 KiB, 2 passes, 1 lane, 32 bytes. "KEY_DERIVATION_FAILED".
Result<PinKey> derive_pin_key(std::string_view pin, ByteView salt);
// A fresh salt and nonce, the secret sealed under the PIN.
Result<Keystore> seal_secret(const Ed25519Secret& secret, std::string_view pin);
// The secret back: "KEY_DERIVATION_FAILED", "CIPHER_FAIL" or "DECRYPT_FAIL".
Result<Ed25519Secret> open_secret(const Keystore& k, std::string_view pin);

}  // namespace veltrane
