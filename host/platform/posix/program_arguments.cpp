/*
 * Copies the arguments, program name included, into strings of their own.
 */
#include "platform/program_arguments.h"

namespace veltrane {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace veltrane
