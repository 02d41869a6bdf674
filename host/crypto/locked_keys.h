#pragma once
// Private keys in memory the system never writes to its page or swap file:
// OpenSSL's secure heap (locked pages, wiped when freed: mlock on Linux,
// VirtualLock on Windows), where it keeps the keys it reads from PKCS#8.
#include <cstddef>

namespace veltrane {

// Once at start, before any key exists. False when the system locks no
// memory for the program (its limit for locked memory is too low): keys then
// live in ordinary memory, still wiped when freed.
bool keep_keys_in_locked_memory();

// Bytes of the locked heap in use now (0 without one).
std::size_t locked_key_bytes();

}  // namespace veltrane
