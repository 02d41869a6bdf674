#pragma once
// The PIN derivation's working memory (19 MiB), kept for a few seconds after
// a derivation: unlocking, saving and changing the PIN come in bursts, and
// fresh memory costs a page fault per page on some machines, more than the
// derivation itself. libargon2 wipes the memory before it comes back here;
// once no derivation has wanted it for a while it goes back to the system,
// so an idle program holds none of it.
#include <cstddef>
#include <cstdint>

namespace veltrane::derivation_memory {

// How long the memory is kept after a derivation.
inline constexpr int kKeepSeconds = 5;

// Memory for one derivation, or null. Concurrent derivations each get their own.
std::uint8_t* take(std::size_t bytes);
// Back from a derivation, wiped.
void give_back(std::uint8_t* memory, std::size_t bytes);
// Whether memory is being kept now (for tests).
bool keeping();

}  // namespace veltrane::derivation_memory
