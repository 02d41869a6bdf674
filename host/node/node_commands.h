#pragma once
// The node commands' rows of the command table.
#include "core/router.h"
#include "node/engine_lease.h"
#include "node/node_runtime.h"
#include "state/app_state.h"

namespace veltrane {

void add_node_commands(Router& router, NodeRuntime& node, AppState& state, EngineLease& lease);

}  // namespace veltrane
