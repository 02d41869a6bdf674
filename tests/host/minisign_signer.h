/*
 * Gives tests one Signer with the same calls on both platforms: building it makes a key pair,
 * public_key() returns the text of a public key file, and sign() the text of a signature file over
 * the given content. On Windows the key stays in the object and signatures are computed in memory.
 * Elsewhere the minisign program is run through the shell, and its keys, payload and signature are
 * files in the signer's own temporary folder.
 */
#pragma once
// Signs test updates under a key pair made for the test: with Debian's
// minisign on Linux; on Windows, where there is none, in the test itself
// with OpenSSL, in minisign's own format (a key id, Ed25519 over the file or
// over its BLAKE2b-512, and a global signature over the signature and the
// trusted comment).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <openssl/evp.h>

#include <array>

#include "crypto/base64.h"
#include "crypto/random.h"
#endif

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "temp_dir.h"

namespace veltrane::testing {

#ifdef _WIN32

// Keeps the raw seed rather than an OpenSSL key, so there is no handle to own: each use builds a
// key from the seed and frees it.
struct Signer {
  std::string name;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> seed{};
  std::array<std::uint8_t, 32> public_raw{};

  explicit Signer(std::string n) : name(std::move(n)) {
    EXPECT_TRUE(random_bytes(key_id));
    EXPECT_TRUE(random_bytes(seed));
    EVP_PKEY* key = private_key();
    // Goes in as the buffer's capacity, 32, and comes back as the length written.
    std::size_t len = public_raw.size();
    EVP_PKEY_get_raw_public_key(key, public_raw.data(), &len);
    EVP_PKEY_free(key);
  }
  std::string public_key() const {
    // Before base64 the key is 2 bytes of algorithm, 8 of key id and 32 of public key: 42 bytes.
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    raw.append(reinterpret_cast<const char*>(public_raw.data()), public_raw.size());
    return "untrusted comment: minisign public key of " + name + "\n" + base64_encode(as_bytes(raw)) + "\n";
  }
  std::string sign(const std::string& content, bool legacy, const std::string& file_name = "payload.bin",
                   const std::string& trusted_comment = "") const {
    std::string signed_part = content;
    // Unless legacy is asked for, the 64-byte digest is signed in place of the content. The blob's
    // tag below must agree with this choice, "Ed" for the content and "ED" for the digest.
    if (!legacy) {
      unsigned char digest[64];
      unsigned int len = 0;
      EVP_Digest(content.data(), content.size(), digest, &len, EVP_blake2b512(), nullptr);
      signed_part.assign(reinterpret_cast<const char*>(digest), len);
    }
    const std::string signature = ed25519(signed_part);
    std::string blob = legacy ? "Ed" : "ED";
    blob.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    blob += signature;
    // The global signature covers the raw 64 signature bytes and this comment, without the blob's
    // tag, its key id or the "trusted comment: " label.
    const std::string comment =
        trusted_comment.empty() ? "timestamp:0\tfile:" + file_name + (legacy ? "" : "\thashed") : trusted_comment;
    return "untrusted comment: signature from the test's key\n" + base64_encode(as_bytes(blob)) +
           "\ntrusted comment: " + comment + "\n" + base64_encode(as_bytes(ed25519(signature + comment))) + "\n";
  }

 private:
  EVP_PKEY* private_key() const {
    return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
  }
  std::string ed25519(const std::string& message) const {
    EVP_PKEY* key = private_key();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[64];
    std::size_t len = sizeof out;
    // Ed25519 takes no separate digest, hence the null, and OpenSSL signs it in one call over the
    // whole message.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, out, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return std::string(reinterpret_cast<const char*>(out), len);
  }
};

#else

struct Signer {
  TempDir dir;
  std::string name;
  explicit Signer(std::string n) : name(std::move(n)) {
    // -W makes a key without a password, so no prompt can hold up the test. The name becomes part
    // of file names and of a shell command, so it has to be one plain word.
    const std::string cmd = "minisign -G -W -f -p " + (dir.path() / (name + ".pub")).string() + " -s " +
                            (dir.path() / (name + ".key")).string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string public_key() const { return *read_whole_file(dir.path() / (name + ".pub")); }
  // The trusted comment names the signed file ("file:NAME"), unless one is given.
  std::string sign(const std::string& content, bool legacy, const std::string& file_name = "payload.bin",
                   const std::string& trusted_comment = "") const {
    // The content is stored under file_name because minisign puts the signed file's name in its
    // default trusted comment. The signature file is the same for each call and is read back
    // before returning.
    const auto file = dir.write(file_name, content);
    const auto sig = dir.path() / "payload.minisig";
    const std::string comment = trusted_comment.empty() ? "" : " -t '" + trusted_comment + "'";
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                            (dir.path() / (name + ".key")).string() + " -m " + file.string() + " -x " + sig.string() +
                            comment + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return *read_whole_file(sig);
  }
};

#endif

}  // namespace veltrane::testing
