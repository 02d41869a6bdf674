// Ed25519 against RFC 8032's test vectors.
#include <gtest/gtest.h>

#include "hex.h"

#include "crypto/ed25519.h"
#include "crypto/locked_keys.h"

using namespace veltrane;
using veltrane::testing::from_hex;

TEST(Ed25519, Rfc8032Vectors) {
  struct Vector {
    const char* secret;
    const char* public_key;
    const char* message;
    const char* signature;
  };
  // The messages are 0, 1 and 2 bytes long, so the empty message is covered too.
  const Vector vectors[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
       "4655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
       "eb00d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28"
       "dc027beceea1ec40a"},
  };
  for (const auto& v : vectors) {
    const Bytes secret = from_hex(v.secret);
    auto key = SigningKey::from_secret(Ed25519Secret(secret));
    ASSERT_TRUE(key);
    // The public key is not given to the key object; it has to be derived from the 32-byte secret.
    EXPECT_EQ(hex_lower(key->public_key()), v.public_key);
    const Bytes message = from_hex(v.message);
    auto sig = key->sign(message);
    ASSERT_TRUE(sig);
    // Ed25519 signatures are deterministic, so the same key and message must give exactly these 64
    // bytes.
    EXPECT_EQ(hex_lower(*sig), v.signature);
    EXPECT_TRUE(ed25519_verify(key->public_key(), message, *sig));
    auto back = key->secret();
    ASSERT_TRUE(back);
    EXPECT_EQ(hex_lower(back->view()), v.secret);
  }
}

// With the locked heap in place, a key's secret lives there while the key
// does, and its part of the heap is handed back when it goes. (The random
// generator keeps its own state there from its first use on.)
TEST(Ed25519, KeysLiveInLockedMemory) {
  if (!keep_keys_in_locked_memory()) GTEST_SKIP() << "the system locks no memory for this program";
  // Makes the random generator set up its state before the baseline is taken. Otherwise that state
  // would still be there after the block and the final comparison would fail.
  ASSERT_TRUE(SigningKey::generate());
  const std::size_t before = locked_key_bytes();
  {
    auto key = SigningKey::generate();
    ASSERT_TRUE(key);
    EXPECT_GT(locked_key_bytes(), before);
    // Rebuilds the key from a copy of its secret; this copy and the second key must be released as
    // well.
    auto same = SigningKey::from_secret(*key->secret());
    ASSERT_TRUE(same);
    EXPECT_EQ(same->public_key(), key->public_key());
    EXPECT_TRUE(same->sign(as_bytes("x")));
  }
  // Exact equality after the block catches a leak of any of its keys or secret copies.
  EXPECT_EQ(locked_key_bytes(), before);
}
