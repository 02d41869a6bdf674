/*
 * Turns entropy into English word phrases and back, and stretches a phrase into a seed. Checking
 * and parsing share check_words, which normalizes the text, splits it, looks the words up, then
 * recovers the entropy and rebuilds the phrase to test the checksum. The word list is loaded on
 * first use and shared from then on. bip39_entropy and bip39_seed do no checking of their own, so
 * they expect words that bip39_parse has accepted.
 */
#include "wallet/bip39.h"

#include <openssl/evp.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "config/builtin_texts.h"
#include "core/fatal.h"
#include "core/text.h"
#include "crypto/digest.h"
#include "wallet/wallet_errors.h"

namespace veltrane {
namespace {

struct WordList {
  std::array<std::string_view, 2048> words;  // in list order, which is sorted
};

const WordList& english() {
  static const WordList list = [] {
    WordList l;
    std::string_view text = builtin_text("/host/wallet/bip39_english.txt");
    std::size_t n = 0;
    while (!text.empty() && n < l.words.size()) {
      const auto end = text.find('\n');
      // The entries are views into the text builtin_text returns, not copies, so that text must
      // stay in place for as long as the list is used.
      l.words[n++] = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    // word_index searches by halves, so an unsorted list would miss words that are in it; a short
    // one would leave empty entries.
    if (n != 2048 || !std::is_sorted(l.words.begin(), l.words.end())) fatal("the BIP-39 word list is damaged");
    return l;
  }();
  return list;
}

int word_index(std::string_view word) {
  const auto& w = english().words;
  auto it = std::lower_bound(w.begin(), w.end(), word);
  return it != w.end() && *it == word ? static_cast<int>(it - w.begin()) : -1;
}

// NFKD; nullopt for text that is not valid UTF-8.
std::optional<std::string> nfkd(std::string_view text) {
  utf8proc_uint8_t* out = nullptr;
  const auto n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                   &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE));
  if (n < 0) return std::nullopt;
  std::string result(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
  // Wiped before it is freed, because the normalized text may be a recovery phrase.
  wipe(out, static_cast<std::size_t>(n));
  std::free(out);
  return result;
}

std::vector<std::string> split_whitespace(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const auto len = utf8proc_iterate(p, left, &c);
    if (len <= 0) break;  // cannot happen after a successful NFKD
    if (is_unicode_whitespace(static_cast<std::uint32_t>(c))) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
    }
    p += len;
    left -= len;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Bit 0 is the top bit of byte 0: i = 10 reads byte 1 shifted right by 5.
bool bit(ByteView bytes, std::size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

}  // namespace

std::string bip39_phrase_from_entropy(ByteView entropy) {
  const std::size_t entropy_bits = entropy.size() * 8;
  const auto checksum = sha256(entropy);
  // One checksum bit per 32 bits of entropy: 16 bytes give 128 + 4 = 132 bits, 12 words of 11; 32
  // bytes give 264 bits, 24 words.
  const std::size_t total_bits = entropy_bits + entropy_bits / 32;
  std::string phrase;
  for (std::size_t w = 0; w < total_bits / 11; ++w) {
    int index = 0;
    // With 12 words the last one covers bits 121 to 131: seven of entropy, then the first four of
    // the hash.
    for (std::size_t b = w * 11; b < w * 11 + 11; ++b)
      index = (index << 1) | (b < entropy_bits ? bit(entropy, b) : bit(checksum, b - entropy_bits));
    if (w) phrase += ' ';
    phrase += english().words[static_cast<std::size_t>(index)];
  }
  return phrase;
}

namespace {

// The words of a phrase and what is wrong with them.
PhraseCheck check_words(std::vector<std::string>& words, std::string_view phrase) {
  auto normal = nfkd(phrase);
  if (!normal) return {PhraseProblem::unreadable};
  words = split_whitespace(*normal);
  wipe(*normal);
  PhraseCheck check{PhraseProblem::none, 0, words.size()};
  // Runs before the count check, so a mistyped word is named even in an incomplete phrase; an
  // empty phrase passes here and fails the count.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (word_index(words[i]) < 0) return {PhraseProblem::unknown_word, i + 1, words.size()};
  if (words.size() < 12 || words.size() > 24 || words.size() % 3 != 0)
    return {PhraseProblem::word_count, 0, words.size()};
  // The checksum: the phrase must be exactly the one its entropy gives.
  Bytes entropy = bip39_entropy(words);
  std::string again = bip39_phrase_from_entropy(entropy);
  std::string joined;
  for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
  // Known words give back the same entropy bits, so a difference can only be in the last word,
  // which carries the checksum.
  if (again != joined) check.problem = PhraseProblem::checksum;
  wipe(entropy);
  wipe(again);
  wipe(joined);
  return check;
}

}  // namespace

PhraseCheck bip39_check(std::string_view phrase) {
  std::vector<std::string> words;
  const auto check = check_words(words, phrase);
  for (auto& w : words) wipe(w);
  return check;
}

Result<std::vector<std::string>> bip39_parse(std::string_view phrase) {
  std::vector<std::string> words;
  if (check_words(words, phrase).problem != PhraseProblem::none) {
    for (auto& w : words) wipe(w);
    return error(wallet_errors::kInvalidMnemonic);
  }
  return words;
}

Bytes bip39_entropy(const std::vector<std::string>& words) {
  const std::size_t total_bits = words.size() * 11;
  // 32 of every 33 bits are entropy: 12 words hold 132 bits, of which 128 are kept.
  const std::size_t entropy_bits = total_bits * 32 / 33;
  Bytes entropy(entropy_bits / 8, 0);
  std::size_t b = 0;
  for (const auto& w : words) {
    const int index = word_index(w);
    // Goes from the word's high bit down and stops at entropy_bits, which drops the checksum bits
    // of the last word.
    for (int k = 10; k >= 0 && b < entropy_bits; --k, ++b)
      if ((index >> k) & 1) entropy[b / 8] |= static_cast<std::uint8_t>(1u << (7 - b % 8));
  }
  return entropy;
}

Bip39Seed bip39_seed(const std::vector<std::string>& words, std::string_view passphrase) {
  std::string sentence;
  for (const auto& w : words) sentence += (sentence.empty() ? "" : " ") + w;
  auto normal_sentence = nfkd(sentence);
  auto normal_pass = nfkd(passphrase);
  std::string salt = "mnemonic" + normal_pass.value_or(std::string(passphrase));
  // A sentence that cannot be normalized is used as it came.
  const std::string& password = normal_sentence ? *normal_sentence : sentence;
  Bip39Seed seed;
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 2048,
                        EVP_sha512(), static_cast<int>(seed.size()), seed.data()) != 1)
    fatal("PBKDF2-HMAC-SHA512 failed");
  wipe(sentence);
  if (normal_sentence) wipe(*normal_sentence);
  wipe(salt);
  return seed;
}

}  // namespace veltrane
