/*
 * Fills buffers from OpenSSL's generator and reports a failure, so that callers do not go on with
 * unfilled bytes.
 */
#include "crypto/random.h"

#include "crypto/crypto_errors.h"

#include <openssl/rand.h>

#include <array>
#include <cstring>

namespace veltrane {

Status random_bytes(std::span<std::uint8_t> out) {
  if (out.empty()) return done();
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) return error(crypto_errors::kRandomFail);
  return done();
}

Result<std::uint64_t> random_u64() {
  std::array<std::uint8_t, 8> raw{};
  if (auto s = random_bytes(raw); !s) return std::move(s).take_error();
  std::uint64_t v = 0;
  // Native byte order will do, since the bits are random anyway.
  std::memcpy(&v, raw.data(), sizeof v);
  return v;
}

}  // namespace veltrane
