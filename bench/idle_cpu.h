#pragma once
// The idle phase of the window benchmarks: after the first load and a spell
// to settle, the CPU the window's process tree uses in `span` seconds shown,
// then in `span` seconds hidden. Prints "cpu_shown_s X" and "cpu_hidden_s Y"
// and ends the main loop.
#include <gtk/gtk.h>

#include <cstdio>

#include "process_tree.h"

namespace veltrane::bench {

// Past the page's own pause for a window nobody touches.
inline constexpr int kIdleSettleSeconds = 35;

struct IdleCpu {
  GtkWidget* window;
  int span;
  double mark = 0;
};

inline void measure_idle_cpu(GtkWidget* window, int settle, int span) {
  auto* run = new IdleCpu{window, span};
  g_timeout_add_seconds(
      static_cast<guint>(settle),
      +[](gpointer data) -> gboolean {
        auto* run = static_cast<IdleCpu*>(data);
        run->mark = tree_cpu_seconds();
        g_timeout_add_seconds(
            static_cast<guint>(run->span),
            +[](gpointer data) -> gboolean {
              auto* run = static_cast<IdleCpu*>(data);
              const double now = tree_cpu_seconds();
              std::printf("cpu_shown_s %.3f\n", now - run->mark);
              std::fflush(stdout);
              gtk_widget_hide(run->window);
              run->mark = now;
              g_timeout_add_seconds(
                  static_cast<guint>(run->span),
                  +[](gpointer data) -> gboolean {
                    auto* run = static_cast<IdleCpu*>(data);
                    std::printf("cpu_hidden_s %.3f\n", tree_cpu_seconds() - run->mark);
                    std::fflush(stdout);
                    delete run;
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                  },
                  run);
              return G_SOURCE_REMOVE;
            },
            run);
        return G_SOURCE_REMOVE;
      },
      run);
}

}  // namespace veltrane::bench
