#pragma once
// Per-user folders of the application.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace veltrane {

// $XDG_DATA_HOME/veltrane/node/data, with $XDG_DATA_HOME defaulting to
// $HOME/.local/share; "DIR_ERROR" when neither gives an absolute folder.
Result<std::filesystem::path> per_user_data_folder();
// The web view's page store: $XDG_DATA_HOME/veltrane/node/webview.
Result<std::filesystem::path> web_view_data_folder();
// The web view's caches, which may be thrown away: $XDG_CACHE_HOME/veltrane/node/webview,
// with $XDG_CACHE_HOME defaulting to $HOME/.cache.
Result<std::filesystem::path> web_view_cache_folder();
// The program's log: $XDG_STATE_HOME/veltrane/node, with $XDG_STATE_HOME
// defaulting to $HOME/.local/state.
Result<std::filesystem::path> log_folder();

// A path as a person types it: "~" and "~/..." stand for the home folder
// ($HOME); anything else, or no home folder, is left as typed.
std::string expand_home(const std::string& typed);

}  // namespace veltrane
