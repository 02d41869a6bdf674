#pragma once
// The wallet commands' rows of the command table.
#include "core/router.h"
#include "ports/dialogs.h"
#include "state/app_state.h"

namespace veltrane {

void add_wallet_commands(Router& router, AppState& state, Dialogs& dialogs);

}  // namespace veltrane
