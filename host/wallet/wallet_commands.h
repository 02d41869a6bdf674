#pragma once
// The wallet commands' rows of the command table.
#include "state/app_state.h"
#include "core/router.h"

namespace veltrane {

void add_wallet_commands(Router& router, AppState& state);

}  // namespace veltrane
