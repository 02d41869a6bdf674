// The yardstick for bench_window: the least a WebKitGTK window can be, one
// static page and nothing else. Same output as bench_window.
//   bench_minimal_window [idle-seconds] [cpu]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "idle_cpu.h"
#include "painted_probe.h"
#include "process_tree.h"

// At file scope because the probe's callback captures nothing and still has to read these three.
static int idle_seconds = 60;
static GtkWidget* window = nullptr;
static bool cpu = false;

int main(int argc, char** argv) {
  idle_seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  cpu = argc > 2 && std::string(argv[2]) == "cpu";
  gtk_init(&argc, &argv);
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  // Installed before the page is loaded below, since a script injected at document start would
  // miss a page already there. The idle time is counted from the first painted frame, not from the
  // start of the process.
  veltrane::bench::install_painted_probe(WEBKIT_WEB_VIEW(view), [](double navigation_at) {
    std::printf("navigation_at %.6f\n", navigation_at);
    std::printf("painted_at %.6f\n", veltrane::bench::now_epoch_seconds());
    std::fflush(stdout);
    // The CPU measurement sets its own timers and ends the main loop itself, so this path leaves
    // before the memory timer is set.
    if (cpu) return veltrane::bench::measure_idle_cpu(window, veltrane::bench::kIdleSettleSeconds, idle_seconds);
    g_timeout_add_seconds(
        static_cast<guint>(idle_seconds),
        +[](gpointer) -> gboolean {
          std::printf("rss_kib %ld\n", veltrane::bench::tree_rss_kib());
          std::fflush(stdout);
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
  // The body has no app-preload class, so the probe reports without waiting for a class change.
  webkit_web_view_load_html(
      WEBKIT_WEB_VIEW(view),
      "<!DOCTYPE html><html><body style='background:#0b0f1a;color:#fff'><h1>Hello</h1></body></html>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
