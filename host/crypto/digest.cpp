/*
 * Hashes a whole buffer in one OpenSSL call; empty input still gives a full digest.
 */
#include "crypto/digest.h"

#include <openssl/sha.h>

namespace veltrane {

Sha256Digest sha256(ByteView data) {
  Sha256Digest d{};
  SHA256(data.data(), data.size(), d.data());
  return d;
}

Sha512Digest sha512(ByteView data) {
  Sha512Digest d{};
  SHA512(data.data(), data.size(), d.data());
  return d;
}

}  // namespace veltrane
