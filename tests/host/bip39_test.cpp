// BIP-39 against the standard's published English vectors, and the parser's
// refusals.
#include <gtest/gtest.h>

#include "hex.h"

#include <fstream>
#include <iterator>

#include "core/json.h"
#include "crypto/bytes.h"
#include "wallet/bip39.h"

using namespace veltrane;
using veltrane::testing::from_hex;

namespace {

Json vectors() {
  // The path starts at the source directory fixed at build time, so the test runs from any working
  // directory.
  std::ifstream in(std::string(VELTRANE_SOURCE_DIR) + "/tests/host/data/bip39_vectors.json");
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// With "abandon" as word 0 and "about" as word 3, the twelve 11-bit words hold 128 zero bits of
// entropy and then the checksum 0011.
constexpr const char* kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

}  // namespace

TEST(Bip39, PublishedVectorsPhraseEntropyAndSeed) {
  const Json all = vectors();
  // Without this count an emptied or shortened file would pass, since the loop would simply have
  // less to check.
  ASSERT_EQ(all.size(), 24u);
  for (const auto& v : all) {
    // Each vector is an array read by position, so the order in the file matters: entropy, phrase,
    // seed.
    const std::string entropy_hex = v[0], phrase = v[1], seed_hex = v[2];
    EXPECT_EQ(bip39_phrase_from_entropy(from_hex(entropy_hex)), phrase);
    auto words = bip39_parse(phrase);
    ASSERT_TRUE(words) << phrase;
    EXPECT_EQ(hex_lower(bip39_entropy(*words)), entropy_hex);
    // The published seeds were made with this passphrase. It is part of the PBKDF2 salt, so
    // another one would give another seed.
    EXPECT_EQ(hex_lower(bip39_seed(*words, "TREZOR").view()), seed_hex);
  }
}

TEST(Bip39, RefusesEveryKindOfInvalidPhrase) {
  // The 27-word phrase is 9 + 12 + 6 words: a multiple of three, as the valid lengths are, but
  // above the maximum of 24. Twelve times "abandon" fails only on the checksum, its last four bits
  // being 0000 where 0011 is due.
  const std::pair<const char*, std::string> bad[] = {
      {"11 words", "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"},
      {"13 words", std::string(kAbandon) + " abandon"},
      {"14 words", std::string(kAbandon) + " abandon abandon"},
      {"27 words", "abandon abandon abandon abandon abandon abandon abandon abandon abandon " + std::string(kAbandon) +
                       " abandon abandon abandon abandon abandon abandon"},
      {"unknown word", "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abut"},
      {"capital letter",
       "Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"},
      {"all capitals", "ABANDON ABANDON ABANDON ABANDON ABANDON ABANDON ABANDON ABANDON ABANDON ABANDON ABANDON ABOUT"},
      {"bad checksum",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon"},
      {"words glued", "abandonabandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"},
      {"empty", ""},
      {"only spaces", "   \n\t "},
      {"not UTF-8", "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon \xff\xfe"},
  };
  for (const auto& [what, phrase] : bad) {
    auto r = bip39_parse(phrase);
    ASSERT_FALSE(r) << what;
    // The parser gives one code for every refusal; the reason is told apart by bip39_check, tested
    // next.
    EXPECT_EQ(r.error(), "INVALID_MNEMONIC") << what;
  }
}

// The order of the checks shows in the cases: "abandon abandon xyzzy" is wrong in its count too,
// yet is reported as an unknown word, and the checksum is judged only once the words and their
// count are right.
TEST(Bip39, CheckNamesTheFirstUnknownWordTheCountOrTheChecksum) {
  struct Case {
    const char* what;
    std::string phrase;
    PhraseProblem problem;
    // Counted from 1, and 0 when the problem lies in no single word.
    std::size_t position;
    // The number of words found, which stays 0 for text that is not UTF-8 even if a readable word
    // comes first.
    std::size_t words;
  };
  const Case cases[] = {
      {"valid", kAbandon, PhraseProblem::none, 0, 12},
      {"unknown last word",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abut",
       PhraseProblem::unknown_word, 12, 12},
      {"first of two unknown words",
       "abandon zzz abandon abandon abandon abandon abandon abandon abandon abandon qqq about",
       PhraseProblem::unknown_word, 2, 12},
      {"unknown word in a short phrase", "abandon abandon xyzzy", PhraseProblem::unknown_word, 3, 3},
      {"11 known words", "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
       PhraseProblem::word_count, 0, 11},
      {"empty", "", PhraseProblem::word_count, 0, 0},
      {"bad checksum",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
       PhraseProblem::checksum, 0, 12},
      {"not UTF-8", "abandon \xff\xfe", PhraseProblem::unreadable, 0, 0},
  };
  for (const auto& c : cases) {
    const auto check = bip39_check(c.phrase);
    EXPECT_EQ(check.problem, c.problem) << c.what;
    EXPECT_EQ(check.position, c.position) << c.what;
    EXPECT_EQ(check.words, c.words) << c.what;
    // Ties the two functions together: a phrase parses exactly when the check finds no problem.
    EXPECT_EQ(static_cast<bool>(bip39_parse(c.phrase)), c.problem == PhraseProblem::none) << c.what;
  }
}

TEST(Bip39, WhitespaceAndCompatibilityFormsDoNotMatter) {
  const auto clean = bip39_parse(kAbandon);
  ASSERT_TRUE(clean);
  const std::string variants[] = {
      std::string("  ") + kAbandon + "\n",
      "abandon  abandon abandon\tabandon abandon abandon abandon abandon abandon abandon abandon about\r\n",
      // no-break and ideographic spaces between words
      "abandon\u00a0abandon\u3000abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
      // full-width letters become plain ones under NFKD
      "\uff41\uff42\uff41\uff4e\uff44\uff4f\uff4e abandon abandon abandon abandon abandon abandon abandon abandon "
      "abandon abandon about",
  };
  for (const auto& v : variants) {
    auto r = bip39_parse(v);
    ASSERT_TRUE(r) << v;
    EXPECT_EQ(*r, *clean);
    // The seed is hashed from the phrase's text, so equal seeds show that the variant's own
    // spacing and letter forms did not reach the hash.
    EXPECT_EQ(hex_lower(bip39_seed(*r).view()), hex_lower(bip39_seed(*clean).view()));
  }
}
