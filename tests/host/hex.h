/*
 * Turns pairs of hex digits into bytes: "af82" gives 0xaf, 0x82, and a lone last digit is dropped.
 */
#pragma once
#include <string>

#include "crypto/bytes.h"

namespace veltrane::testing {

inline Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace veltrane::testing
