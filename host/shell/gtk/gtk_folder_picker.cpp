/*
 * Shows the folder chooser on the GTK main thread while the calling thread waits on a future for
 * the path, which is empty when the person cancels.
 */
#include "shell/gtk/gtk_folder_picker.h"

#include <future>

namespace veltrane {
namespace {
// Lives on the heap from the call until the response handler has answered, then is deleted there.
struct Request {
  GtkWindow* parent;
  std::promise<std::optional<std::string>> answer;
};
}  // namespace

std::optional<std::string> GtkFolderPicker::pick_folder() {
  auto* request = new Request{parent_.load(), {}};
  auto answer = request->answer.get_future();
  // Answered from the dialog's response signal: no nested main loop that
  // would run other handlers in the middle of this one.
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Request*>(data);
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(nullptr, r->parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                           auto* req = static_cast<Request*>(data);
                           std::optional<std::string> chosen;
                           if (response == GTK_RESPONSE_ACCEPT) {
                             if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                               chosen = path;
                               g_free(path);
                             }
                           }
                           // The handler takes the answer before it frees the request and drops
                           // the chooser's reference; it must run once, as a promise accepts a
                           // single value.
                           req->answer.set_value(std::move(chosen));
                           delete req;
                           g_object_unref(d);
                         }),
                         r);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
        return G_SOURCE_REMOVE;
      },
      request);
  // Blocks until the dialog has responded. On the main thread this would stop the loop that
  // delivers the response.
  return answer.get();
}

}  // namespace veltrane
