/*
 * Checks base64 encoding and decoding against each other on short texts of each padding length,
 * and the decoder's refusal of malformed or wrongly padded text.
 */
#include <gtest/gtest.h>

#include "crypto/base64.h"

using namespace veltrane;

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(as_bytes(plain)), encoded);
    auto back = base64_decode(encoded);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
  // Regrouped in sixes, these bits are 62, 63, 62, 63, the two values where the URL-safe alphabet
  // differs.
  const std::uint8_t high[] = {0xfb, 0xff, 0xbf};
  EXPECT_EQ(base64_encode(high), "+/+/");
}

TEST(Base64, DecodingRefusesMalformedText) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v=", "Zm=v", "Zm9v\n", "Zm-_", "====", "Zg==Zg=="})
    EXPECT_FALSE(base64_decode(bad)) << bad;
}
