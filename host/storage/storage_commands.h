#pragma once
// The storage commands' rows of the command table.
#include "core/router.h"
#include "services/folder_picker.h"
#include "services/system_opener.h"

namespace veltrane {

void add_storage_commands(Router& router, SystemOpener& opener, FolderPicker& picker);

}  // namespace veltrane
