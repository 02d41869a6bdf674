#include "crypto/locked_keys.h"

#include <openssl/crypto.h>

namespace veltrane {
namespace {

// A few keys at a time (the wallet's, the node's, one being made) and the
// random generator's state, within the default limit on locked memory of
// most systems.
constexpr std::size_t kHeapBytes = 16 * 1024;
constexpr std::size_t kSmallestBlock = 32;

}  // namespace

// OpenSSL answers 2 for a heap it made but could not lock.
bool keep_keys_in_locked_memory() {
  static const int made = CRYPTO_secure_malloc_init(kHeapBytes, kSmallestBlock);
  return made == 1;
}

std::size_t locked_key_bytes() { return CRYPTO_secure_malloc_initialized() ? CRYPTO_secure_used() : 0; }

}  // namespace veltrane
