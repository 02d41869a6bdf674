#pragma once
// SHA-256 and SHA-512 digests.
#include <array>
#include <cstdint>

#include "crypto/bytes.h"

namespace veltrane {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

Sha256Digest sha256(ByteView data);
Sha512Digest sha512(ByteView data);

}  // namespace veltrane
