#pragma once
// The desktop program's run operation: the startup sequence, then the GTK
// event loop until the application quits.
namespace veltrane {

int run_desktop(int argc, char** argv);

}  // namespace veltrane
