#include "shell/gtk/desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host_assembly.h"
#include "config/identity.h"
#include "core/fatal.h"
#include "platform/known_folders.h"
#include "platform/log_file.h"
#include "platform/memory.h"
#include "platform/posix_process.h"
#include "platform/xdg_opener.h"
#include "shell/gtk/gtk_event_sink.h"
#include "shell/gtk/gtk_dialogs.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/tray.h"

namespace veltrane {
namespace {

#ifdef VELTRANE_WEBDRIVER
constexpr bool kAutomation = true;
#else
constexpr bool kAutomation = false;
#endif

// Some NVIDIA setups on X11 show a blank view with WebKit's DMA-BUF renderer.
void avoid_blank_views() {
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") || !std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return;
  std::error_code ec;
  if (std::filesystem::exists("/proc/driver/nvidia/version", ec)) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
}

constexpr std::size_t kLogBytes = 1 << 20;
constexpr int kLogsKept = 3;
constexpr guint kTrayGraceSeconds = 3;

struct Setup {
  MainWindow* window;
  Tray* tray;
};

}  // namespace

int run_desktop(int argc, char** argv) {
  // Answered before any window or display is touched.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("usage: veltrane-node [--hidden] [--deployment FILE] [--help] [--version]\n"
                  "Opens the Veltrane Node window: the wallet, the node and its storage.\n"
                  "  --hidden           start with the window hidden; the tray icon shows it\n"
                  "  --deployment FILE  use these deployment settings instead of the built-in ones\n");
      return 0;
    }
    if (a == "--version") {
      std::printf("veltrane-node %.*s\n", static_cast<int>(identity::kVersion.size()), identity::kVersion.data());
      return 0;
    }
  }
  tune_allocator();
  avoid_blank_views();
  // Started from a launcher, nothing shows standard error: it goes to the log.
  std::optional<LogFile> log;
  if (!::isatty(STDERR_FILENO)) {
    if (auto folder = log_folder()) {
      log.emplace(*folder / "veltrane-node.log", kLogBytes, kLogsKept);
      if (auto attached = log->attach(); !attached) log.reset();
      else g_timeout_add_seconds(600, +[](gpointer l) -> gboolean {
        static_cast<LogFile*>(l)->rotate_if_large();
        return G_SOURCE_CONTINUE;
      }, &*log);
    }
  }
  // The shell's application: GTK on this thread, which runs the event loop.
  if (!gtk_init_check(&argc, &argv)) fatal("the application failed while running: no display to open a window on");

  GtkEventSink events;
  XdgOpener opener;
  GtkDialogs dialogs;
  PosixProcess process(std::vector<std::string>(argv, argv + argc));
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

  bool hidden = false;
  for (int i = 1; i < argc; ++i) hidden = hidden || std::string_view(argv[i]) == "--hidden";
  MainWindow window(*host->app, host->config, opener, MainWindowOptions{kAutomation, {}, hidden});
  events.attach(&window);
  dialogs.attach(window.window());

  // The setup step: the tray icon, and closing the window only hides it.
  Tray tray([&window] { window.show_and_focus(); }, [] { gtk_main_quit(); });
  Setup setup{&window, &tray};
  // Started hidden, the window shows after all when no tray icon appears to bring it up.
  if (hidden)
    g_timeout_add_seconds(kTrayGraceSeconds, +[](gpointer data) -> gboolean {
      auto* s = static_cast<Setup*>(data);
      if (!s->tray->visible()) s->window->show_and_focus();
      return G_SOURCE_REMOVE;
    }, &setup);
  g_signal_connect(window.window(), "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* s = static_cast<Setup*>(data);
                     // Closing hides the window while the tray can bring it back;
                     // without a tray host nothing could, so closing quits.
                     if (s->tray->visible()) s->window->hide();
                     else gtk_main_quit();
                     return TRUE;
                   }),
                   &setup);
  // Ctrl+Q quits from the window, as the tray menu's Quit does.
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                          g_cclosure_new(G_CALLBACK(+[]() { gtk_main_quit(); }), nullptr, nullptr));
  gtk_window_add_accel_group(window.window(), keys);
  g_object_unref(keys);
  // SIGTERM and SIGINT end the program as Quit does: the main loop ends, the
  // node's worker is stopped and joined, files are closed, status 0.
  for (int sig : {SIGTERM, SIGINT})
    g_unix_signal_add(sig, +[](gpointer) -> gboolean {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  if (kAutomation)  // a WebDriver session's end closes the program
    g_signal_connect(window.view(), "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { gtk_main_quit(); }), nullptr);

  gtk_main();
  events.attach(nullptr);
  dialogs.close_all();
  return 0;
}

}  // namespace veltrane
