/*
 * Writes two digits per byte, high half first, so 0x0a keeps its zero: "0a".
 */
#include "crypto/bytes.h"

namespace veltrane {

std::string hex_lower(ByteView bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

}  // namespace veltrane
