#pragma once
// The script a shell backend injects into every page of the application:
// the backend's transport, the shared page bridge, then the page scripts of
// the link opener and the dialog component.
#include <string>
#include <string_view>

#include "core/json.h"

namespace veltrane {

// transport_js may read `bridgeConfig` (the config object, as JSON). The whole
// is wrapped in its own function so that nothing leaks into the page's scope.
std::string compose_page_script(std::string_view transport_js, const Json& config);

// The page store as the host holds it while the page is served (the
// snapshot of Books::page_snapshot), for the page's scripts to read before
// they run: a script for the page's head.
std::string compose_store_script(const Json& snapshot);

}  // namespace veltrane
