#pragma once
// BIP-39 recovery phrases in the English word list, and their seeds.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "crypto/bytes.h"

namespace veltrane {

using Bip39Seed = Secret<64>;

// Words joined by single spaces; entropy is 16 to 32 bytes in steps of 4.
std::string bip39_phrase_from_entropy(ByteView entropy);

// What is wrong with a phrase, if anything: the number of words, the first
// word not in the list (its position, from 1), or the checksum.
enum class PhraseProblem { none, unreadable, word_count, unknown_word, checksum };
struct PhraseCheck {
  PhraseProblem problem = PhraseProblem::none;
  std::size_t position = 0;  // of the unknown word
  std::size_t words = 0;
};
PhraseCheck bip39_check(std::string_view phrase);

// Parses a phrase: NFKD, split on whitespace, 12 to 24 words in steps of 3,
// exact word-list match, checksum. Answers the words, or "INVALID_MNEMONIC".
Result<std::vector<std::string>> bip39_parse(std::string_view phrase);
// The entropy a parsed phrase encodes.
Bytes bip39_entropy(const std::vector<std::string>& words);

// PBKDF2-HMAC-SHA512, 2048 rounds, salt "mnemonic" + passphrase, both NFKD.
Bip39Seed bip39_seed(const std::vector<std::string>& words, std::string_view passphrase = "");

}  // namespace veltrane
