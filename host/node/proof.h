#pragma once
// One proof-of-work attempt of the node worker: the input text, its hash and
// the difficulty check.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane {

// The fixed difficulty: the hash's first five hexadecimal digits are zero.
inline constexpr std::string_view kProofDifficulty = "00000";

// "2026-03-01 14:05:09.500 UTC": fraction only when non-zero, 3, 6 or 9 digits.
std::string proof_time_text(std::chrono::system_clock::time_point t);
// "veltrane:{time}:{nonce}"
std::string proof_input(std::chrono::system_clock::time_point t, std::uint64_t nonce);
// SHA-256 of the input, 64 lower-case hexadecimal digits.
std::string proof_hash(std::string_view input);
bool meets_difficulty(std::string_view hash, std::string_view difficulty);

}  // namespace veltrane
