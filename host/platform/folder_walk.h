#pragma once
// A depth-first walk of a folder in the order the system lists each folder,
// links not followed: the one walk behind folder usage and the file index.
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/file_info.h"

namespace veltrane {

// Called for every entry that is not a real directory, with the path of its
// folder relative to the root ("" for the root itself, names joined by "/",
// bytes as the system gives them), its name and its metadata (of the entry
// itself, a link not followed); the metadata is null for a regular file when the walk was asked to leave them
// unexamined (the caller opens each one anyway). Answering false stops the
// walk early.
using WalkVisitor = std::function<bool(std::string_view folder, std::string_view name, const FileInfo* info)>;

enum class WalkExamines { every_entry, all_but_regular_files };

// platform_errors::kReadDirFail or kMetadataFail; a root whose metadata cannot be obtained
// is walked as empty.
Status walk_folder(const std::string& root, const WalkVisitor& visit,
                   WalkExamines examines = WalkExamines::every_entry);

}  // namespace veltrane
