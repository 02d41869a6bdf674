// Update signatures made by Debian's minisign, verified by ours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "crypto/base64.h"
#include "minisign_signer.h"
#include "platform/files.h"
#include "services/minisign.h"

using namespace veltrane;
using veltrane::testing::Signer;

TEST(Minisign, VerifiesBothAlgorithmsAndRefusesEveryMismatch) {
  const Signer release("release"), other("other");
  const std::string payload = "installer bytes \x01\x02\x03";
  for (bool legacy : {true, false}) {
    const std::string sig = release.sign(payload, legacy);
    // Key and signature are taken either as file text or as base64 of that whole text, so both
    // forms are tried.
    const std::string pub_b64 = base64_encode(as_bytes(release.public_key()));
    const std::string sig_b64 = base64_encode(as_bytes(sig));
    auto verified = minisign_verify(release.public_key(), sig, as_bytes(payload));
    ASSERT_TRUE(verified) << legacy;
    EXPECT_NE(verified->find("file:payload.bin"), std::string::npos) << *verified;  // the trusted comment
    EXPECT_TRUE(minisign_verify(pub_b64, sig_b64, as_bytes(payload))) << legacy;

    std::string tampered = payload;
    // Flips one bit, 'i' to 'h': the length stays and the content alone differs.
    tampered[0] ^= 1;
    EXPECT_FALSE(minisign_verify(pub_b64, sig_b64, as_bytes(tampered))) << legacy;
    EXPECT_FALSE(minisign_verify(other.public_key(), sig, as_bytes(payload))) << legacy;
    std::string comment_changed = sig;
    // The searched label is 18 characters with its newline, so the x becomes the comment's first
    // character. The newline keeps the search off the "untrusted comment" line. The payload's
    // signature still holds here; the global signature is what must fail.
    comment_changed.insert(comment_changed.find("\ntrusted comment: ") + 18, "x");
    EXPECT_FALSE(minisign_verify(pub_b64, comment_changed, as_bytes(payload))) << legacy;
    EXPECT_FALSE(minisign_verify(pub_b64, "", as_bytes(payload)));
    EXPECT_FALSE(minisign_verify(pub_b64, "bm90IGEgc2lnbmF0dXJl", as_bytes(payload)));
  }
  // Signed by another key: the key id already differs.
  auto r = minisign_verify(release.public_key(), other.sign(payload, false), as_bytes(payload));
  // Stops here on a success, as the next line reads the error.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the update was signed with another key");
}
