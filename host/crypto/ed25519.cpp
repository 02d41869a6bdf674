#include "crypto/ed25519.h"

#include "crypto/crypto_errors.h"
#include "crypto/random.h"

namespace veltrane {
namespace {
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
}  // namespace

Result<SigningKey> SigningKey::from_secret(const Ed25519Secret& secret) {
  SigningKey k;
  k.key_.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret.data(), secret.size()));
  if (!k.key_) return error(crypto_errors::kKeyInvalid);
  std::size_t len = k.public_key_.size();
  if (EVP_PKEY_get_raw_public_key(k.key_.get(), k.public_key_.data(), &len) != 1 || len != 32)
    return error(crypto_errors::kKeyInvalid);
  return k;
}

Result<SigningKey> SigningKey::generate() {
  Ed25519Secret secret;
  if (auto s = random_bytes({secret.data(), secret.size()}); !s) return std::move(s).take_error();
  return from_secret(secret);
}

Result<Ed25519Signature> SigningKey::sign(ByteView message) const {
  MdCtx ctx(EVP_MD_CTX_new());
  Ed25519Signature sig{};
  std::size_t len = sig.size();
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
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace veltrane
