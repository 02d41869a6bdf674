// veltrane-node.exe: the desktop program on Windows.
#include "platform/program_arguments.h"
#include "shell/windows/desktop_app.h"

int main(int argc, char** argv) { return veltrane::run_windows_desktop(veltrane::program_arguments(argc, argv)); }
