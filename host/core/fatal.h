#pragma once
// Failures the host cannot go on from: reported on standard error, then the
// process ends with status 101.
#include <string_view>

namespace veltrane {

[[noreturn]] void fatal(std::string_view message);

}  // namespace veltrane
