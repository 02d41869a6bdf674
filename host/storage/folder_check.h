#pragma once
// A storage folder typed by the person (where there is no folder picker):
// checked before it is used, and answered in the form it is recorded in.
#include <string>

#include "core/result.h"

namespace veltrane {

// The folder must be named by an absolute path ("~/" stands for the home
// folder) and be a writable folder, or not exist yet under a writable
// folder, which the allocation then makes. Nothing is created here. Answers
// the path normalised, or STORAGE_PATH_REQUIRED, FOLDER_NAME_NOT_UTF8,
// FOLDER_NOT_ABSOLUTE, NOT_A_FOLDER or FOLDER_NOT_WRITABLE.
Result<std::string> check_storage_folder(const std::string& typed);

}  // namespace veltrane
