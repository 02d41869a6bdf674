#pragma once
// The application queries: version, name, identifier.
#include "core/router.h"

namespace veltrane {

void add_app_commands(Router& router);

}  // namespace veltrane
