#pragma once
// Standard Base64 (RFC 4648, "+" and "/", with padding).
#include <optional>
#include <string>
#include <string_view>

#include "crypto/bytes.h"

namespace veltrane {

std::string base64_encode(ByteView bytes);
// Strict decoding: padding required, no whitespace; nullopt on any fault.
std::optional<Bytes> base64_decode(std::string_view text);

}  // namespace veltrane
