/*
 * Takes the arguments from the wide command line and returns them as UTF-8, since argv comes in
 * the process's code page.
 */
#include "platform/program_arguments.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "platform/windows/wide.h"

namespace veltrane {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide_args = CommandLineToArgvW(GetCommandLineW(), &count);
  // argv serves only when the split fails.
  if (!wide_args) return {argv, argv + argc};
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(utf8(wide_args[i]));
  // One block holds both the array and its strings.
  LocalFree(wide_args);
  return args;
}

}  // namespace veltrane
