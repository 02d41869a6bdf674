#pragma once
// The idle phases of the window benchmarks. First, while the lock screen's
// decorative motion runs (from 3 s to 23 s after the first load, before its
// pause for a window nobody touches), the CPU the window's process tree uses,
// scaled to a minute: "cpu_animating_per_min_s X". Then, after a spell to
// settle, the CPU used in `span` seconds shown, then in `span` seconds
// hidden: "cpu_shown_s X" and "cpu_hidden_s Y"; then the main loop ends.
#include <gtk/gtk.h>

#include <cstdio>

#include "process_tree.h"

namespace veltrane::bench {

// Past the page's own pause for a window nobody touches.
inline constexpr int kIdleSettleSeconds = 35;
// The animating phase: inside the page's first 30 s.
inline constexpr int kAnimatingFrom = 3;
inline constexpr int kAnimatingSpan = 20;

struct IdleCpu {
  GtkWidget* window;
  int span;
  double mark = 0;
};

inline void measure_animating_cpu() {
  static double mark = 0;
  g_timeout_add_seconds(
      static_cast<guint>(kAnimatingFrom),
      +[](gpointer) -> gboolean {
        mark = tree_cpu_seconds();
        g_timeout_add_seconds(
            static_cast<guint>(kAnimatingSpan),
            +[](gpointer) -> gboolean {
              std::printf("cpu_animating_per_min_s %.3f\n", (tree_cpu_seconds() - mark) * 60.0 / kAnimatingSpan);
              std::fflush(stdout);
              return G_SOURCE_REMOVE;
            },
            nullptr);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

inline void measure_idle_cpu(GtkWidget* window, int settle, int span) {
  measure_animating_cpu();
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
