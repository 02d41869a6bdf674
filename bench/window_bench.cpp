// The desktop program's window: when its lock screen is on screen, and its
// resident memory (with WebKit's processes) after a while idle with the node
// running. Prints "painted_at EPOCH" and "rss_kib N" for bench/window.sh.
// With "cpu": the CPU it uses idle on the lock screen, shown and then hidden.
//   bench_window [idle-seconds] [cpu]
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/host_assembly.h"
#include "config/assets.h"
#include "idle_cpu.h"
#include "painted_probe.h"
#include "platform/process.h"
#include "platform/opener.h"
#include "process_tree.h"
#include "shell/gtk/gtk_dialogs.h"
#include "shell/gtk/gtk_event_sink.h"
#include "shell/gtk/main_window.h"

using namespace veltrane;

int main(int argc, char** argv) {
  const int idle = argc > 1 ? std::atoi(argv[1]) : 60;
  const bool cpu = argc > 2 && std::string(argv[2]) == "cpu";
  gtk_init(&argc, &argv);
  GtkEventSink events;
  DesktopOpener opener;
  GtkDialogs dialogs;
  ThisProcess process({argv[0]});
  Host host = std::move(assemble_host(ShellServices{events, opener, dialogs, process}, HostOptions{}).value());
  auto& app = host.app;
  const Configuration& config = host.config;
  MainWindow window(*app, config, opener, MainWindowOptions{});
  GtkWidget* shown = GTK_WIDGET(window.window());
  bench::install_painted_probe(window.view(), [&](double navigation_at) {
    std::printf("navigation_at %.6f\n", navigation_at);
    std::printf("painted_at %.6f\n", bench::now_epoch_seconds());
    std::fflush(stdout);
    if (cpu) return bench::measure_idle_cpu(shown, bench::kIdleSettleSeconds, idle);
    (void)app->invoke("node_start", Json::object());
    g_timeout_add_seconds(
        static_cast<guint>(idle),
        +[](gpointer) -> gboolean {
          std::printf("rss_kib %ld\n", bench::tree_rss_kib());
          std::fflush(stdout);
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
  events.attach(&window);
  gtk_main();
  events.attach(nullptr);
  return 0;
}
