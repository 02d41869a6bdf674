// veltrane-node: the desktop program.
#include "shell/gtk/desktop_app.h"

int main(int argc, char** argv) { return veltrane::run_desktop(argc, argv); }
