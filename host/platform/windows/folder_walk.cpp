#include "platform/folder_walk.h"

#include <windows.h>

#include <vector>

#include "platform/platform_errors.h"
#include "platform/windows/handle_info.h"
#include "platform/windows/long_path.h"
#include "platform/windows/wide.h"

namespace veltrane {
namespace {

struct Listed {
  std::wstring name;
  FileInfo info;
  bool folder = false;
};

// What a listing says: kind, size and times. A link (a reparse point) is
// neither followed nor entered.
FileInfo info_of(const WIN32_FIND_DATAW& found) {
  FileInfo info;
  const bool reparse = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  if (reparse)
    info.kind = FileKind::link;
  else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    info.kind = FileKind::folder;
  else
    info.kind = FileKind::regular;
  info.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  info.modified_ns = unix_nanoseconds(found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime);
  info.changed_ns = info.modified_ns;
  return info;
}

// The entries of one folder, in the order the system lists them.
bool list_entries(const std::wstring& folder, std::vector<Listed>& entries) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const FileInfo info = info_of(found);
    entries.push_back({name, info, info.kind == FileKind::folder});
  } while (FindNextFileW(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

struct Frame {
  std::size_t outer_length = 0;       // of the relative path, before this folder's name
  std::size_t outer_wide_length = 0;  // of the full wide path
  std::vector<Listed> entries;
  std::size_t next = 0;
};

}  // namespace

// Iterative, with an explicit stack, so any depth is walked; paths in the
// long form, so any length is.
Status walk_folder(const std::string& root, const WalkVisitor& visit, WalkExamines examines) {
  const std::wstring root_path = long_path(std::filesystem::path(wide(root)));
  const DWORD attributes = GetFileAttributesW(root_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return done();  // nothing there: an empty folder
  std::vector<Frame> stack(1);
  std::string prefix;             // the current folder's path from the root, "/" between names
  std::wstring full = root_path;  // the current folder's full path
  if (!list_entries(full, stack.back().entries)) return error(platform_errors::kReadDirFail);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      prefix.resize(top.outer_length);
      full.resize(top.outer_wide_length);
      stack.pop_back();
      continue;
    }
    const Listed& entry = top.entries[top.next++];
    const std::string name = utf8(entry.name);
    if (entry.info.kind == FileKind::regular) {
      if (examines == WalkExamines::all_but_regular_files) {
        if (!visit(prefix, name, nullptr)) return done();
        continue;
      }
      // Its change time and identity too, as the file opened to be read tells them.
      const HANDLE file = open_for_attributes(full + L"\\" + entry.name);
      if (file == INVALID_HANDLE_VALUE) return error(platform_errors::kMetadataFail);
      const auto info = info_of_handle(file);
      CloseHandle(file);
      if (!info) return error(platform_errors::kMetadataFail);
      if (!visit(prefix, name, &*info)) return done();
      continue;
    }
    if (!entry.folder) {
      if (!visit(prefix, name, &entry.info)) return done();
      continue;
    }
    Frame next{prefix.size(), full.size(), {}, 0};
    prefix += prefix.empty() ? name : "/" + name;
    full += L"\\" + entry.name;
    if (!list_entries(full, next.entries)) return error(platform_errors::kReadDirFail);
    stack.push_back(std::move(next));
  }
  return done();
}

}  // namespace veltrane
