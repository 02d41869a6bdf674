#include "shell/gtk/desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/background_page.h"
#include "app/host_assembly.h"
#include "config/identity.h"
#include "core/fatal.h"
#include "crypto/locked_keys.h"
#include "platform/known_folders.h"
#include "platform/log_file.h"
#include "platform/memory.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "shell/gtk/gtk_dialogs.h"
#include "shell/gtk/gtk_event_sink.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/tray.h"
#include "wallet/wallet.h"

namespace veltrane {
namespace {

#ifdef VELTRANE_WEBDRIVER
constexpr bool kAutomation = true;
#else
constexpr bool kAutomation = false;
#endif

// Some NVIDIA setups on X11 show a blank view with WebKit's DMA-BUF renderer.
void avoid_blank_views() {
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") || !std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    return;
  std::error_code ec;
  if (std::filesystem::exists("/proc/driver/nvidia/version", ec)) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
}

// A restart (after an update) starts the new program while the old one is
// still ending; the new one waits for it (at most 10 s), so that it becomes
// the running instance instead of handing over to the one that is leaving.
void wait_for_replaced_process() {
  const char* text = std::getenv(kReplacedProcessVariable);
  if (!text) return;
  const long pid = std::strtol(text, nullptr, 10);
  unsetenv(kReplacedProcessVariable);
  if (pid <= 1 || pid == ::getpid()) return;
  for (int i = 0; i < 100 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i) g_usleep(100 * 1000);
}

constexpr std::size_t kLogBytes = 1 << 20;
constexpr int kLogsKept = 3;
constexpr guint kTrayGraceSeconds = 3;

struct Setup {
  MainWindow* window;
  Tray* tray;
  GApplication* application;
  Application* host;
  bool first_activation;
};

// Quitting stops the node: while it runs, Quit (Ctrl+Q, the tray's Quit)
// asks first. A second Quit while the question is open does nothing.
void request_quit(Setup* s) {
  static bool asking = false;
  if (asking) return;
  if (s->host->node().running()) {
    asking = true;
    GtkWindow* parent = gtk_widget_get_visible(GTK_WIDGET(s->window->window())) ? s->window->window() : nullptr;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Quit and stop the node?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "The node stops running until Veltrane Node is started again.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL, "Quit", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(dialog), "Quit Veltrane Node");
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    asking = false;
    if (answer != GTK_RESPONSE_ACCEPT) return;
  }
  g_application_quit(s->application);
}

}  // namespace

int run_desktop(int argc, char** argv) {
  // Answered before any window or display is touched.
  bool hidden = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: veltrane-node [--hidden] [--deployment FILE] [--help] [--version]\n"
          "Opens the Veltrane Node window: the wallet, the node and its storage.\n"
          "A second start shows the window that is already open.\n"
          "  --hidden           start with the window hidden; the tray icon shows it\n"
          "  --deployment FILE  use these deployment settings instead of the built-in ones\n");
      return 0;
    }
    if (a == "--version") {
      std::printf("veltrane-node %.*s\n", static_cast<int>(identity::kVersion.size()), identity::kVersion.data());
      return 0;
    }
    hidden = hidden || a == "--hidden";
  }
  // The window's class on X11 is the program's name however it was started,
  // as the desktop entry's StartupWMClass says.
  g_set_prgname("veltrane-node");
  if (!gtk_init_check(&argc, &argv)) fatal("the application failed while running: no display to open a window on");

  // One instance per user session: a second start hands over to the first
  // (which shows its window, unless this start asked to stay hidden) and ends.
  // Test builds run side by side.
  wait_for_replaced_process();
  const std::string app_id(identity::kDesktopId);
  g_autoptr(GtkApplication) application =
      gtk_application_new(app_id.c_str(), kAutomation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
  GApplication* gapp = G_APPLICATION(application);
  g_autoptr(GError) register_error = nullptr;
  if (!g_application_register(gapp, nullptr, &register_error))
    fatal(std::string("the application failed while running: ") + register_error->message);
  if (g_application_get_is_remote(gapp)) {
    if (!hidden) g_application_activate(gapp);
    return 0;
  }

  tune_allocator();
  avoid_blank_views();
  // Started from a launcher, nothing shows standard error: it goes to the log.
  std::optional<LogFile> log;
  if (!::isatty(STDERR_FILENO)) {
    if (auto folder = log_folder()) {
      log.emplace(*folder / "veltrane-node.log", kLogBytes, kLogsKept);
      if (auto attached = log->attach(); !attached)
        log.reset();
      else
        g_timeout_add_seconds(
            600,
            +[](gpointer l) -> gboolean {
              static_cast<LogFile*>(l)->rotate_if_large();
              return G_SOURCE_CONTINUE;
            },
            &*log);
    }
  }

  if (!keep_keys_in_locked_memory())
    std::cerr << "veltrane-node: the system locks no memory for this program: keys are kept in ordinary memory\n";
  GtkEventSink events;
  DesktopOpener opener;
  GtkDialogs dialogs;
  ThisProcess process(std::vector<std::string>(argv, argv + argc));
  // Components, NodeRuntime, the node key and AppState, the command table,
  // then the configuration context.
  HostOptions host_options;
  // --deployment FILE: other deployment settings for this run (a local test network).
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) != "--deployment") continue;
    auto loaded = read_deployment_file(argv[i + 1]);
    if (!loaded) fatal(loaded.error());
    host_options.deployment = std::move(loaded).value();
  }
  auto host = assemble_host(ShellServices{events, opener, dialogs, process}, std::move(host_options));
  if (!host) fatal(host.error());

  MainWindow window(*host->app, host->config, opener, MainWindowOptions{kAutomation, hidden});
  gtk_application_add_window(application, window.window());
  events.attach(&window);
  dialogs.attach(window.window());
  // The setup step: the tray icon, and closing the window only hides it.
  Setup setup{&window, nullptr, gapp, host->app.get(), true};
  Application& app = *host->app;
  Tray tray(TrayActions{
      [&window] { window.show_and_focus(); },
      // The pages start and stop the node (they hold its stake and state);
      // while the wallet is locked the window shows, where it is unlocked.
      [&events, &window, &app] {
        events.emit("tray:toggle-node", "null");
        if (!app.state().shown_balance()) window.show_and_focus();
      },
      [&setup] { request_quit(&setup); },
      [&app] {
        return TrayStatus{app.node().running(), app.state().shown_balance(), app.node_reporting()};
      },
  });
  setup.tray = &tray;
  // The window's dashboard (or its lock screen) runs the node's engine; the
  // explorer and the wallet page do not. While they are shown, or the page is
  // gone, the person hears that nothing reports the node.
  BackgroundPageSettings watch;
  watch.grace = std::chrono::seconds(10);
  watch.without_browser = "the window shows a page that does not run the node (the dashboard runs it)";
  BackgroundPage reporting(
      [&app] { return app.node_wanted() && wallet_exists(); }, app.engine_lease(), [] { return std::string(); },
      [&dialogs](const std::string& news) { (void)dialogs.notify("Veltrane Node", news); }, std::move(watch));
  // Started hidden, the window shows after all when no tray icon appears to bring it up.
  if (hidden)
    g_timeout_add_seconds(
        kTrayGraceSeconds,
        +[](gpointer data) -> gboolean {
          auto* s = static_cast<Setup*>(data);
          if (!s->tray->visible()) s->window->show_and_focus();
          return G_SOURCE_REMOVE;
        },
        &setup);
  // The first activation is this start's own (the window is already as it
  // asked); every later one is a second start: show the window.
  g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* s = static_cast<Setup*>(data);
                     if (s->first_activation)
                       s->first_activation = false;
                     else
                       s->window->show_and_focus();
                   }),
                   &setup);
  g_signal_connect(window.window(), "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* s = static_cast<Setup*>(data);
                     // Closing hides the window while the tray can bring it back;
                     // without a tray host nothing could, so closing quits.
                     if (s->tray->visible())
                       s->window->hide();
                     else
                       g_application_quit(s->application);
                     return TRUE;
                   }),
                   &setup);
  // Ctrl+Q quits from the window, as the tray menu's Quit does.
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_accel_group_connect(
      keys, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
      g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
                       request_quit(static_cast<Setup*>(data));
                       return TRUE;
                     }),
                     &setup, nullptr));
  gtk_window_add_accel_group(window.window(), keys);
  g_object_unref(keys);
  // SIGTERM and SIGINT end the program as Quit does: the main loop ends, the
  // node's worker is stopped and joined, files are closed, status 0.
  for (int sig : {SIGTERM, SIGINT})
    g_unix_signal_add(
        sig,
        +[](gpointer app) -> gboolean {
          g_application_quit(G_APPLICATION(app));
          return G_SOURCE_REMOVE;
        },
        gapp);
  if (kAutomation)  // a WebDriver session's end closes the program
    g_signal_connect(window.view(), "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer app) { g_application_quit(G_APPLICATION(app)); }), gapp);

  // Only the program's name: its options were read above.
  char* program_only[] = {argv[0], nullptr};
  g_application_run(gapp, 1, program_only);
  events.attach(nullptr);
  dialogs.close_all();
  gtk_application_remove_window(application, window.window());
  return 0;
}

}  // namespace veltrane
