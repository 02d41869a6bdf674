#pragma once
// The operating system's cryptographic random generator (through OpenSSL's DRBG,
// which is seeded from it and reseeds per thread).
#include <cstdint>
#include <span>

#include "core/result.h"

namespace veltrane {

Status random_bytes(std::span<std::uint8_t> out);
Result<std::uint64_t> random_u64();

}  // namespace veltrane
