#pragma once
// The process component: exit with a code, restart.
#include "core/router.h"
#include "ports/process_control.h"

namespace veltrane {

void add_process_commands(Router& router, ProcessControl& process);

}  // namespace veltrane
