/*
 * Reports the message and ends the process through _Exit, which runs no destructors or exit
 * handlers.
 */
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace veltrane {

void fatal(std::string_view message) {
  std::fprintf(stderr, "veltrane-node: fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace veltrane
