#pragma once
// Starting another program directly (no shell), without waiting for it.
#include <string>
#include <vector>

#include "core/result.h"

namespace veltrane {

// program is looked up on PATH; args are passed as they are, one each.
Status launch_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace veltrane
