/*
 * Passes events from any thread to the window's page by queuing a self-contained copy on the GTK
 * main loop, without waiting for delivery.
 */
#include "shell/gtk/gtk_event_sink.h"

#include <glib.h>

#include <string>

#include "shell/gtk/main_window.h"

namespace veltrane {
namespace {
struct Delivery {
  MainWindow* window;
  std::string name;
  std::string payload;
};
}  // namespace

void GtkEventSink::emit(const std::string& name, const std::string& payload_json) {
  // Read once, so that the null check and the queued delivery use the same pointer even when
  // attach runs meanwhile.
  MainWindow* window = window_.load();
  if (!window) return;  // before the window exists the event has no page to reach
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        d->window->deliver_event(d->name, d->payload);
        return G_SOURCE_REMOVE;
      },
      new Delivery{window, name, payload_json}, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

}  // namespace veltrane
