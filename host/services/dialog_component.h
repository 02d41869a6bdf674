#pragma once
// The dialog component: native message, confirmation, open and save dialogs.
// The pages are refused all of them; the host's own code uses the folder
// picker directly.
#include "core/router.h"
#include "ports/dialogs.h"

namespace veltrane {

void add_dialog_commands(Router& router, Dialogs& dialogs);

}  // namespace veltrane
