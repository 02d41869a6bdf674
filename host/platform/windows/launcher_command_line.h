#pragma once
// A Windows command line that hands each argument to the program as it is:
// quoted where it holds a space, a tab or a quote, with backslashes doubled
// only before a quote, as the C runtime's parser reads them back.
#include <string>
#include <vector>

namespace veltrane {

std::wstring quoted_argument(const std::string& argument);
std::wstring command_line(const std::string& program, const std::vector<std::string>& args);

}  // namespace veltrane
