#pragma once
// The one entry point of every shell backend: a page's command, by name, from
// the command table. Service component commands ("plugin:{component}|{command}")
// pass the page permission check first.
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "core/router.h"

namespace veltrane {

// Whether a page may call the command of that name: every command of the
// application's own; a service component's command when it is granted where
// it is registered, or is one of the shell core's grants.
bool page_may_call(const Router& router, std::string_view name);

Result<Json> dispatch_page_command(const Router& router, std::string_view name, const Json& args);

}  // namespace veltrane
