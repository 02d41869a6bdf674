/*
 * Shows GTK dialogs for callers on another thread and gives them the answer as a return value. A
 * request is queued to the main loop by on_main_thread, the dialog's response signal fulfils a
 * promise, and the calling thread waits on its future. choose serves the three file dialogs and
 * message_box the two text dialogs, while notify queues a desktop notification and does not wait.
 * Once closing_ is set, waiting calls give up and return an empty value, which reads as cancelled.
 */
#include "shell/gtk/gtk_dialogs.h"

#include <chrono>
#include <functional>
#include <future>

namespace veltrane {
namespace {

// Runs `open` on the main thread; it shows a dialog and calls the answer
// function from the dialog's response signal (no nested main loop, which
// would re-enter other handlers). The calling thread waits for the answer.
template <class T>
T on_main_thread(const std::atomic<bool>& closing, std::function<void(std::function<void(T)>)> open) {
  struct Job {
    std::function<void(std::function<void(T)>)> open;
    std::promise<T> answer;
  };
  // Owned by the answer function, which deletes it, so `open` must see to it that the answer is
  // given exactly once. Call this from a thread other than the main one: the wait below would
  // otherwise stop the loop that has to deliver the response.
  auto* job = new Job{std::move(open), {}};
  auto answer = job->answer.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        // The dialog outlives this callback, so the answer function carries the job along; nothing
        // on the main thread waits here.
        j->open([j](T value) {
          j->answer.set_value(std::move(value));
          delete j;
        });
        return G_SOURCE_REMOVE;
      },
      job);
  // When the program quits with a dialog still open, its command answers as
  // cancelled, so that the command thread can end.
  while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (closing.load()) return T{};
  return answer.get();
}

using Respond = std::function<void(gint)>;

// Connects a one-shot response handler that owns `respond`.
void on_response(gpointer dialog, Respond respond) {
  // The copy of `respond` is freed with the signal's closure, which goes when the dialog does. A
  // handler may therefore release its own dialog.
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](gpointer, gint response, gpointer data) { (*static_cast<Respond*>(data))(response); }),
      new Respond(std::move(respond)), +[](gpointer data, GClosure*) { delete static_cast<Respond*>(data); },
      static_cast<GConnectFlags>(0));
}

void message_box(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& title,
                 const std::string& text, const std::function<void(gint)>& done) {
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  // The text is passed as an argument to "%s", so a percent sign in it is shown and not read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, type, buttons, "%s", text.c_str());
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Captures by value, because message_box returns as soon as the dialog is shown and its
  // arguments are gone by the time of the response.
  on_response(dialog, [dialog, done](gint response) {
    done(response);
    gtk_widget_destroy(dialog);
  });
  gtk_widget_show(dialog);
}

}  // namespace

std::optional<std::string> GtkDialogs::choose(GtkFileChooserAction action, const std::string& title,
                                              const std::string& name) {
  GtkWindow* parent = parent_.load();
  // Everything is copied into the function: when the program closes, the caller may return while
  // the dialog is still open, and references to its strings would dangle.
  return on_main_thread<std::optional<std::string>>(closing_, [parent, action, title, name](auto answer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      // The dialog itself asks before an existing file is chosen, so the caller receives a name
      // the person has already agreed to replace.
      gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
      if (!name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    }
    on_response(dialog, [dialog, answer](gint response) {
      // Stays empty when the person cancels, closes the dialog or picks something without a local
      // path.
      std::optional<std::string> chosen;
      if (response == GTK_RESPONSE_ACCEPT) {
        g_autofree gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (path) chosen = path;
      }
      answer(std::move(chosen));
      g_object_unref(dialog);  // the reference gtk_file_chooser_native_new gave us
    });
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

std::optional<std::string> GtkDialogs::pick_folder() { return choose(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "", ""); }

Result<std::optional<std::string>> GtkDialogs::open_file(const std::string& title) {
  return choose(GTK_FILE_CHOOSER_ACTION_OPEN, title, "");
}

Result<std::optional<std::string>> GtkDialogs::save_file(const std::string& title, const std::string& suggested_name) {
  return choose(GTK_FILE_CHOOSER_ACTION_SAVE, title, suggested_name);
}

// Returns after the person has closed the box, or when the program is closing; both give the same
// success.
Status GtkDialogs::message(const std::string& title, const std::string& text) {
  GtkWindow* parent = parent_.load();
  on_main_thread<bool>(closing_, [parent, title, text](auto answer) {
    message_box(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, title, text, [answer](gint) { answer(true); });
  });
  return done();
}

Result<bool> GtkDialogs::confirm(const std::string& title, const std::string& text) {
  GtkWindow* parent = parent_.load();
  return on_main_thread<bool>(closing_, [parent, title, text](auto answer) {
    message_box(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, title, text,
                [answer](gint response) { answer(response == GTK_RESPONSE_OK); });
  });
}

Status GtkDialogs::notify(const std::string& title, const std::string& body) {
  // Carries its own copies of the texts, since notify returns without waiting for the main loop;
  // the source's destroy function frees it.
  struct Note {
    std::string title;
    std::string body;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* note = static_cast<Note*>(data);
        // Without a default application the notification is dropped silently, and the caller has
        // its success either way.
        if (GApplication* app = g_application_get_default()) {
          g_autoptr(GNotification) shown = g_notification_new(note->title.c_str());
          g_notification_set_body(shown, note->body.c_str());
          g_application_send_notification(app, nullptr, shown);
        }
        return G_SOURCE_REMOVE;
      },
      new Note{title, body}, [](gpointer data) { delete static_cast<Note*>(data); });
  return done();
}

}  // namespace veltrane
