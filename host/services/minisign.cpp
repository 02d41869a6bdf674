/*
 * Checks a minisign signature over some content and returns its trusted comment. Key and signature
 * are unwrapped, split into lines and decoded, and their sizes are checked before any byte is
 * picked out. Then the key ids must match, the content signature must verify, and last the global
 * signature, which binds the comment to the content signature. The first failure ends the check
 * with its own error, so a comment is returned only after both signatures have passed.
 */
#include "services/minisign.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <vector>

#include "crypto/base64.h"
#include "crypto/ed25519.h"

namespace veltrane {
namespace {

// A final line break adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three. A
// carriage return at a line's end is dropped, so files with Windows line ends work too.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Accepts the text itself or its Base64 form.
std::string unwrap(std::string_view text) {
  if (text.rfind("untrusted comment:", 0) == 0) return std::string(text);
  // Text that does not decode becomes an empty string, which has no lines, so the callers' line
  // counts reject it as malformed.
  auto decoded = base64_decode(text);
  return decoded ? std::string(decoded->begin(), decoded->end()) : std::string();
}

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  Ed25519PublicKey key{};
};

Result<PublicKey> parse_public_key(std::string_view text) {
  const auto lines = lines_of(unwrap(text));
  if (lines.size() < 2) return error("the update public key is malformed");
  auto raw = base64_decode(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. The copies below rely
  // on this size.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return error("the update public key is malformed");
  PublicKey pk;
  std::copy(raw->begin() + 2, raw->begin() + 10, pk.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), pk.key.begin());
  return pk;
}

// Hashes the content in one pass; the context is freed on every return, and a digest that is not
// 64 bytes long counts as a failure.
Result<Bytes> blake2b512(ByteView content) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Bytes digest(64);
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), content.data(), content.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &len) != 1 || len != 64)
    return error("BLAKE2b is not available");
  return digest;
}

}  // namespace

Result<std::string> minisign_verify(std::string_view public_key, std::string_view signature, ByteView content) {
  auto pk = parse_public_key(public_key);
  if (!pk) return std::move(pk).take_error();
  const auto lines = lines_of(unwrap(signature));
  const std::string trusted_prefix = "trusted comment: ";
  // Four lines are needed: a comment that is not checked, the signature, the trusted comment and
  // the global signature.
  if (lines.size() < 4 || lines[2].rfind(trusted_prefix, 0) != 0) return error("the update signature is malformed");
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature itself.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return error("the update signature is malformed");
  // The id only tells which key was used, so that a wrong key gets a clearer error; the proof
  // comes from the signatures below.
  if (!std::equal(pk->key_id.begin(), pk->key_id.end(), sig->begin() + 2))
    return error("the update was signed with another key");

  const std::string algorithm(sig->begin(), sig->begin() + 2);
  // A view into sig, not a copy, so sig must stay alive and unchanged until the end.
  const ByteView signature_bytes(sig->data() + 10, 64);
  bool ok = false;
  // The case matters: "Ed" signs the content itself, "ED" its 64-byte hash.
  if (algorithm == "Ed") {
    ok = ed25519_verify(pk->key, content, signature_bytes);
  } else if (algorithm == "ED") {
    auto digest = blake2b512(content);
    if (!digest) return std::move(digest).take_error();
    ok = ed25519_verify(pk->key, *digest, signature_bytes);
  } else {
    return error("the update signature uses an unknown algorithm");
  }
  if (!ok) return error("the update's signature does not verify");

  // The global signature covers the 64 signature bytes followed by the comment without its prefix.
  // A comment moved over from another signature therefore fails here.
  Bytes signed_comment(signature_bytes.begin(), signature_bytes.end());
  const std::string comment = lines[2].substr(trusted_prefix.size());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!ed25519_verify(pk->key, signed_comment, *global))
    return error("the update signature's trusted comment does not verify");
  return comment;
}

}  // namespace veltrane
