/*
 * Turns a time and a nonce into text and hashes it, then judges the hex digest by its leading
 * characters.
 */
#include "node/proof.h"

#include "core/time_text.h"
#include "crypto/digest.h"

namespace veltrane {

std::string proof_time_text(std::chrono::system_clock::time_point t) { return utc_date_time_text(t, ' ') + " UTC"; }

std::string proof_input(std::chrono::system_clock::time_point t, std::uint64_t nonce) {
  return "veltrane:" + proof_time_text(t) + ":" + std::to_string(nonce);
}

std::string proof_hash(std::string_view input) { return hex_lower(sha256(as_bytes(input))); }

bool meets_difficulty(std::string_view hash, std::string_view difficulty) {
  // An empty difficulty passes every hash, one longer than the hash none.
  return hash.substr(0, difficulty.size()) == difficulty;
}

}  // namespace veltrane
