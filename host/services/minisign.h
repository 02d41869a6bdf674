#pragma once
// Verification of minisign signatures: the legacy "Ed" form (Ed25519 over the
// file) and the prehashed "ED" form (Ed25519 over BLAKE2b-512 of the file),
// each with the global signature over the trusted comment.
#include <string>
#include <string_view>

#include "core/result.h"
#include "crypto/bytes.h"

namespace veltrane {

// public_key: the two-line public key text, or its Base64 form (as the
// updater settings keep it). signature: the signature file's text, or its
// Base64 form. Answers the trusted comment, which the signer vouches for as
// much as for the content; fails with a sentence saying what did not verify.
Result<std::string> minisign_verify(std::string_view public_key, std::string_view signature, ByteView content);

}  // namespace veltrane
