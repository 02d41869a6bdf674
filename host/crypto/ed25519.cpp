/*
 * Wraps OpenSSL key handles and its one-shot signing calls. Generating a key also goes through
 * from_secret, so a key that either factory returns has both its handle and the public half
 * derived from it. Signing and verifying each build a fresh context, so no call leaves state
 * behind for the next.
 */
#include "crypto/ed25519.h"

#include <openssl/x509.h>

#include <algorithm>
#include <iterator>

#include "crypto/crypto_errors.h"
#include "crypto/random.h"

namespace veltrane {
namespace {
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
}  // namespace

// Read as PKCS#8 (a fixed prefix and the 32 bytes): OpenSSL then keeps the
// secret in its secure heap when there is one (locked_keys.h); taken raw, it
// would keep it in ordinary memory.
Result<SigningKey> SigningKey::from_secret(const Ed25519Secret& secret) {
  static constexpr std::uint8_t kPkcs8Prefix[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                                  0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
  // A Secret rather than a plain array, so this copy is wiped on every way out.
  Secret<sizeof kPkcs8Prefix + 32> der;
  std::copy(std::begin(kPkcs8Prefix), std::end(kPkcs8Prefix), der.data());
  std::copy(secret.data(), secret.data() + secret.size(), der.data() + sizeof kPkcs8Prefix);
  // d2i_PrivateKey advances the pointer it is given, so it gets one of its own.
  const unsigned char* read = der.data();
  SigningKey k;
  k.key_.reset(d2i_PrivateKey(EVP_PKEY_ED25519, nullptr, &read, static_cast<long>(der.size())));
  if (!k.key_) return error(crypto_errors::kKeyInvalid);
  // Goes in as the room available and comes back as the bytes written, hence the check after the
  // call.
  std::size_t len = k.public_key_.size();
  if (EVP_PKEY_get_raw_public_key(k.key_.get(), k.public_key_.data(), &len) != 1 || len != 32)
    return error(crypto_errors::kKeyInvalid);
  return k;
}

Result<SigningKey> SigningKey::generate() {
  Ed25519Secret secret;
  // A generator failure stops here, so no key is made from the still zeroed buffer.
  if (auto s = random_bytes({secret.data(), secret.size()}); !s) return std::move(s).take_error();
  return from_secret(secret);
}

Result<Ed25519Signature> SigningKey::sign(ByteView message) const {
  MdCtx ctx(EVP_MD_CTX_new());
  Ed25519Signature sig{};
  std::size_t len = sig.size();
  // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1 || len != sig.size())
    return error(crypto_errors::kSignFail);
  return sig;
}

Result<Ed25519Secret> SigningKey::secret() const {
  Ed25519Secret out;
  std::size_t len = out.size();
  if (EVP_PKEY_get_raw_private_key(key_.get(), out.data(), &len) != 1 || len != out.size())
    return error(crypto_errors::kKeyInvalid);
  return out;
}

bool ed25519_verify(const Ed25519PublicKey& public_key, ByteView message, ByteView signature) {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()), EVP_PKEY_free);
  MdCtx ctx(EVP_MD_CTX_new());
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only 1 means a match; 0 and negative answers both come out as false.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace veltrane
