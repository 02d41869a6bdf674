#pragma once
// What the system says of an open file, in the platform's common terms: the
// same answer for a file found by a walk and for the same file opened to be
// read, so that the two can be compared.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/file_info.h"

namespace veltrane {

std::optional<FileInfo> info_of_handle(HANDLE file);

// Opens `path` (long form) only to read its attributes, a link itself and not
// what it points to.
HANDLE open_for_attributes(const std::wstring& path);

}  // namespace veltrane
