#pragma once
// Ed25519 (RFC 8032, pure, no pre-hash) over OpenSSL's EVP interface.
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "crypto/bytes.h"

namespace veltrane {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;
using Ed25519Secret = Secret<32>;

// A signing key: the secret with its expansion, held inside OpenSSL (which
// wipes it when freed), and the public key.
class SigningKey {
 public:
  static Result<SigningKey> from_secret(const Ed25519Secret& secret);
  static Result<SigningKey> generate();  // 32 bytes from the OS generator

  const Ed25519PublicKey& public_key() const { return public_key_; }
  Result<Ed25519Signature> sign(ByteView message) const;
  // The raw 32-byte secret, for the keystore only.
  Result<Ed25519Secret> secret() const;

 private:
  struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
  Ed25519PublicKey public_key_{};
};

bool ed25519_verify(const Ed25519PublicKey& public_key, ByteView message, ByteView signature);

}  // namespace veltrane
