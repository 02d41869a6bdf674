/*
 * Seals the wallet secret under a PIN and opens it again, and converts the sealed form to and from
 * JSON. seal_secret draws a random salt, derives the key from it and the PIN, then encrypts with a
 * random nonce and appends the tag to the ciphertext. open_secret derives the same key from the
 * stored salt and releases the secret only after the tag has been verified. The JSON functions
 * check shape and byte range; nonce and ciphertext lengths are checked when the keystore is
 * opened.
 */
#include "wallet/keystore.h"

#include <argon2.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "core/json_record.h"
#include "crypto/random.h"
#include "wallet/derivation_memory.h"
#include "wallet/wallet_errors.h"

namespace veltrane {
namespace {

// The three cost values feed into the key but are not stored in the keystore, so changing one
// makes existing keystores impossible to open.
constexpr std::uint32_t kArgonMemoryKiB = 19456;
constexpr std::uint32_t kArgonPasses = 2;
constexpr std::uint32_t kArgonLanes = 1;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kFields[] = {"salt", "nonce", "ciphertext"};

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// The bytes of a JSON array of whole numbers, or nullopt when an element is not an integer from 0
// to 255: 256, -1 and 1.0 are refused, while an empty array gives empty bytes.
std::optional<Bytes> byte_array(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  Bytes out;
  out.reserve(v.size());
  for (const auto& e : v) {
    if (!e.is_number_unsigned() && !e.is_number_integer()) return std::nullopt;
    if (e.is_number_integer() && e.get<std::int64_t>() < 0) return std::nullopt;
    const auto n = e.get<std::uint64_t>();
    if (n > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

Json json_bytes(const Bytes& b) {
  Json a = Json::array();
  for (auto x : b) a.push_back(x);
  return a;
}

}  // namespace

std::string keystore_to_json(const Keystore& k) {
  Json o = Json::object();
  o["salt"] = json_bytes(k.salt);
  o["nonce"] = json_bytes(k.nonce);
  o["ciphertext"] = json_bytes(k.ciphertext);
  return o.dump();
}

Result<Keystore> keystore_from_json(std::string_view text) {
  const auto parsed = parse_record(text, {"salt", "nonce", "ciphertext"});
  if (!parsed) return error(wallet_errors::kParseFail);
  const Json& doc = *parsed;

  std::vector<const Json*> values;
  if (doc.is_object()) {
    for (const char* f : kFields) {
      auto it = doc.find(f);
      if (it == doc.end()) return error(wallet_errors::kParseFail);
      values.push_back(&*it);
    }
  } else if (doc.is_array() && doc.size() == 3) {
    for (const auto& v : doc) values.push_back(&v);
  } else {
    return error(wallet_errors::kParseFail);
  }
  Keystore k;
  // Same order as kFields and as the array form, since values are matched by position.
  Bytes* targets[] = {&k.salt, &k.nonce, &k.ciphertext};
  for (std::size_t i = 0; i < 3; ++i) {
    auto bytes = byte_array(*values[i]);
    if (!bytes) return error(wallet_errors::kParseFail);
    *targets[i] = std::move(*bytes);
  }
  return k;
}

namespace {

// The derivation's memory comes from derivation_memory, which keeps it
// briefly for the next derivation; libargon2 wipes it before handing it back
// (its clear-internal-memory flag is left on).
int map_derivation_memory(std::uint8_t** memory, std::size_t bytes) {
  *memory = derivation_memory::take(bytes);
  // Null becomes an error code, which derive_pin_key reports as a failed derivation.
  return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void unmap_derivation_memory(std::uint8_t* memory, std::size_t bytes) { derivation_memory::give_back(memory, bytes); }

}  // namespace

Result<PinKey> derive_pin_key(std::string_view pin, ByteView salt) {
  PinKey key;
  // Copied because libargon2 takes writable pointers and, with the clear-password flag below,
  // zeroes the buffer it is given.
  std::string pwd(pin);
  Bytes salt_copy(salt.begin(), salt.end());
  argon2_context ctx{};
  ctx.out = key.data();
  ctx.outlen = static_cast<std::uint32_t>(key.size());
  ctx.pwd = reinterpret_cast<std::uint8_t*>(pwd.data());
  ctx.pwdlen = static_cast<std::uint32_t>(pwd.size());
  ctx.salt = salt_copy.data();
  ctx.saltlen = static_cast<std::uint32_t>(salt_copy.size());
  ctx.t_cost = kArgonPasses;
  ctx.m_cost = kArgonMemoryKiB;
  ctx.lanes = kArgonLanes;
  ctx.threads = kArgonLanes;
  ctx.version = ARGON2_VERSION_13;
  ctx.allocate_cbk = map_derivation_memory;
  ctx.free_cbk = unmap_derivation_memory;
  ctx.flags = ARGON2_FLAG_CLEAR_PASSWORD;
  // libargon2 refuses a salt under 8 bytes, so a keystore with an empty salt fails here.
  const int rc = argon2_ctx(&ctx, Argon2_id);
  if (rc != ARGON2_OK) return error(wallet_errors::kKeyDerivationFailed);
  return key;
}

Result<Keystore> seal_secret(const Ed25519Secret& secret, std::string_view pin) {
  Keystore k;
  k.salt.resize(kSaltSize);
  if (!random_bytes(k.salt)) return error(wallet_errors::kKeyDerivationFailed);
  auto key = derive_pin_key(pin, k.salt);
  if (!key) return std::move(key).take_error();

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // The cipher is chosen first without key or nonce, because the nonce length has to be set before
  // the nonce is given.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1)
    return error(wallet_errors::kCipherInitFailed);
  k.nonce.resize(kNonceSize);
  if (!random_bytes(k.nonce)) return error(wallet_errors::kEncryptFailed);
  // GCM adds no padding: 32 bytes of ciphertext and the 16-byte tag make 48.
  k.ciphertext.resize(secret.size() + kTagSize);
  int len = 0, tail = 0;
  // The tag can be read only after the final step; it goes right behind the ciphertext, where
  // open_secret looks for it.
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), k.nonce.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), k.ciphertext.data(), &len, secret.data(), static_cast<int>(secret.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), k.ciphertext.data() + len, &tail) != 1 ||
      static_cast<std::size_t>(len + tail) != secret.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          k.ciphertext.data() + secret.size()) != 1)
    return error(wallet_errors::kEncryptFailed);
  return k;
}

Result<Ed25519Secret> open_secret(const Keystore& k, std::string_view pin) {
  auto key = derive_pin_key(pin, k.salt);
  if (!key) return std::move(key).take_error();
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1)
    return error(wallet_errors::kCipherFail);
  // A nonce of another length, or no room for the tag, cannot authenticate.
  if (k.nonce.size() != kNonceSize || k.ciphertext.size() < kTagSize) return error(wallet_errors::kDecryptFail);
  // Cannot wrap below zero, as the size was checked above; a 48-byte ciphertext gives a body of
  // 32.
  const std::size_t body = k.ciphertext.size() - kTagSize;
  Bytes plain(body + 1);  // +1: never a zero-sized buffer
  int len = 0, tail = 0;
  Bytes tag(k.ciphertext.end() - kTagSize, k.ciphertext.end());
  // The tag must be set before the final step, which succeeds only when it matches. Until then the
  // bytes in plain are unverified. A wrong PIN gives another key and fails there, just as altered
  // data does.
  const bool ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
                  EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), k.nonce.data()) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), plain.data(), &len, k.ciphertext.data(), static_cast<int>(body)) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
                  EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &tail) == 1;
  const std::size_t plain_size = ok ? static_cast<std::size_t>(len + tail) : 0;
  if (!ok || plain_size < Ed25519Secret::size()) {
    // Decryption may already have written plaintext before the tag failed to match, so the buffer
    // is wiped on this path too.
    wipe(plain);
    return error(wallet_errors::kDecryptFail);
  }
  Ed25519Secret secret(ByteView(plain.data(), Ed25519Secret::size()));  // further bytes are ignored
  wipe(plain);
  return secret;
}

}  // namespace veltrane
