#pragma once
// Per-user folders of the application.
#include <filesystem>

#include "core/result.h"

namespace veltrane {

// $XDG_DATA_HOME/veltrane/node/data, with $XDG_DATA_HOME defaulting to
// $HOME/.local/share; "DIR_ERROR" when neither gives an absolute folder.
Result<std::filesystem::path> per_user_data_folder();
// The web view's page store and caches: $XDG_DATA_HOME/veltrane/node/webview.
Result<std::filesystem::path> web_view_data_folder();

}  // namespace veltrane
