#pragma once
// Every error text of the cryptographic primitives.
namespace veltrane::crypto_errors {

inline constexpr const char* kRandomFail = "RANDOM_FAIL";
inline constexpr const char* kKeyInvalid = "KEY_INVALID";
inline constexpr const char* kSignFail = "SIGN_FAIL";

}  // namespace veltrane::crypto_errors
