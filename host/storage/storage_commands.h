#pragma once
// The storage commands' rows of the command table.
#include "core/router.h"
#include "ports/folder_picker.h"
#include "ports/system_opener.h"

namespace veltrane {

void add_storage_commands(Router& router, SystemOpener& opener, FolderPicker& picker);

}  // namespace veltrane
