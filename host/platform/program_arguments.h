#pragma once
// The program's command line as UTF-8, the program itself first. On Windows
// main's argv is in the ANSI code page, which cannot hold every file name; the
// wide command line can.
#include <string>
#include <vector>

namespace veltrane {

std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace veltrane
