#pragma once
// The link opener: links and folders handed to the system.
#include <string_view>

#include "core/router.h"
#include "ports/system_opener.h"

namespace veltrane {

void add_opener_commands(Router& router, SystemOpener& opener);

// Only these schemes are handed to the system: http, https, mailto, tel.
bool url_may_be_opened(std::string_view url);

}  // namespace veltrane
