#include "shell/windows/desktop_app.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "app/background_page.h"
#include "app/host_assembly.h"
#include "config/identity.h"
#include "crypto/locked_keys.h"
#include "platform/folder_lock.h"
#include "platform/known_folders.h"
#include "platform/log_file.h"
#include "platform/memory.h"
#include "platform/opener.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/windows/wide.h"
#include "shell/bridge/bridge_server.h"
#include "shell/bridge/event_hub.h"
#include "shell/bridge/own_address_guard.h"
#include "shell/headless_services.h"
#include "shell/windows/browser_app_window.h"
#include "shell/windows/single_instance.h"
#include "shell/windows/tray_icon.h"
#include "wallet/wallet.h"

namespace veltrane {
namespace {

constexpr std::size_t kLogBytes = 1 << 20;
constexpr int kLogsKept = 3;
constexpr UINT kServerEnded = WM_APP + 2;
constexpr UINT kNews = WM_APP + 3;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 5000;

struct DesktopOptions {
  bool hidden = false;
  std::optional<std::string> deployment_file;
  std::optional<std::string> browser;
  bool help = false;
  bool version = false;
};

constexpr std::string_view kUsage =
    "usage: veltrane-node [--hidden] [--deployment FILE] [--browser PROGRAM] [--help] [--version]\n"
    "Runs Veltrane Node with its icon in the notification area and opens its window: the\n"
    "wallet, the node and its storage. A second start shows the window that is already open.\n"
    "  --hidden           start with the window closed; the icon opens it\n"
    "  --deployment FILE  use these deployment settings instead of the built-in ones\n"
    "  --browser PROGRAM  open the window with this Chromium-based browser instead of Edge\n";

std::optional<DesktopOptions> parse(const std::vector<std::string>& args, std::string& problem) {
  DesktopOptions o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--hidden") {
      o.hidden = true;
    } else if (a == "--deployment" || a == "--browser") {
      if (i + 1 >= args.size()) {
        problem = "missing value after " + std::string(a);
        return std::nullopt;
      }
      (a == "--deployment" ? o.deployment_file : o.browser) = args[++i];
    } else {
      problem = "unknown option " + std::string(a);
      return std::nullopt;
    }
  }
  return o;
}

// A program of the windows subsystem has no console: text goes to the
// handle it was given (a pipe, a file) or to the console it was started from.
bool has_handle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE;
}

void say(std::string_view text, DWORD which = STD_OUTPUT_HANDLE) {
  HANDLE out = GetStdHandle(which);
  if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (!out || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// What stops the program from starting: said on standard error (the log,
// once it is attached) and shown.
int fail(const std::string& problem) {
  std::cerr << "veltrane-node: " << problem << std::endl;
  MessageBoxW(nullptr, wide(problem).c_str(), L"Veltrane Node", MB_OK | MB_ICONERROR);
  return 1;
}

struct Desktop {
  Application* app = nullptr;
  EventHub* events = nullptr;
  BridgeServer* server = nullptr;
  AppWindow* window = nullptr;
  TrayIcon* tray = nullptr;
  std::string address;
  bool asking = false;
  bool ended = false;
  HWND owner = nullptr;
  std::mutex news_mutex;
  std::string news;  // the latest sentence for the person, from another thread

  // Said by the icon, on the window's thread.
  void tell(const std::string& sentence) {
    {
      std::lock_guard lock(news_mutex);
      news = sentence;
    }
    PostMessageW(owner, kNews, 0, 0);
  }

  void show_news() {
    std::string sentence;
    {
      std::lock_guard lock(news_mutex);
      sentence.swap(news);
    }
    if (sentence.empty()) return;
    if (tray) tray->notify("Veltrane Node", sentence);
    std::cerr << "veltrane-node: " << sentence << std::endl;
  }

  void show() { window->show(address); }

  // The pages start and stop the node (they hold its stake and state); while
  // the wallet is locked the window shows, where it is unlocked.
  void toggle_node() {
    events->emit("tray:toggle-node", "null");
    if (!app->state().shown_balance()) show();
  }

  // Quitting stops the node: while it runs, Quit asks first.
  void request_quit(HWND owner) {
    if (asking) return;
    if (app->node().running()) {
      asking = true;
      const int answer =
          MessageBoxW(owner, L"Quit and stop the node?\n\nThe node stops running until Veltrane Node is started again.",
                      L"Quit Veltrane Node", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND);
      asking = false;
      if (answer != IDOK) return;
    }
    end();
  }

  // The window closes, the server stops; the message loop ends after it.
  void end() {
    if (ended) return;
    ended = true;
    window->close();
    server->stop();
    PostQuitMessage(0);
  }
};

LRESULT CALLBACK on_message(HWND owner, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* desktop = reinterpret_cast<Desktop*>(GetWindowLongPtrW(owner, GWLP_USERDATA));
  if (!desktop) return DefWindowProcW(owner, message, wparam, lparam);
  if (desktop->tray && desktop->tray->handle(message, wparam, lparam)) return 0;
  if (message == show_window_message()) {
    desktop->show();
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (desktop->tray) desktop->tray->refresh();
      return 0;
    case kServerEnded:
      desktop->end();
      return 0;
    case kNews:
      desktop->show_news();
      return 0;
    // Asked to close by the system or a tool (taskkill): a clean end, as the
    // signals end the program on Linux.
    case WM_CLOSE:
      desktop->end();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) desktop->end();
      return 0;
    default:
      return DefWindowProcW(owner, message, wparam, lparam);
  }
}

}  // namespace

int run_windows_desktop(const std::vector<std::string>& args) {
  std::string problem;
  auto options = parse(args, problem);
  if (!options) {
    say("veltrane-node: " + problem + "\n" + std::string(kUsage), STD_ERROR_HANDLE);
    return 2;
  }
  if (options->help) {
    say(kUsage);
    return 0;
  }
  if (options->version) {
    say("veltrane-node " + std::string(identity::kVersion) + "\n");
    return 0;
  }

  // One program per session; a second start shows the first one's window.
  const bool replacing = GetEnvironmentVariableW(wide(kReplacedProcessVariable).c_str(), nullptr, 0) > 0;
  SetEnvironmentVariableW(wide(kReplacedProcessVariable).c_str(), nullptr);
  auto instance = SingleInstance::take(std::chrono::seconds(replacing ? 10 : 0));
  if (!instance) {
    // This start is what the person just did: it lends the first program
    // the right to bring its window to the front.
    if (HWND first = FindWindowW(kDesktopWindowClass, nullptr); first && !options->hidden) {
      AllowSetForegroundWindow(ASFW_ANY);
      PostMessageW(first, show_window_message(), 0, 0);
    }
    return 0;
  }

  tune_allocator();
  // Started from the Start menu nothing shows standard error: it goes to the log.
  std::optional<LogFile> log;
  if (!has_handle(STD_ERROR_HANDLE)) {
    if (auto folder = log_folder()) {
      log.emplace(*folder / "veltrane-node.log", kLogBytes, kLogsKept);
      if (!log->attach()) log.reset();
    }
  }

  if (!keep_keys_in_locked_memory())
    std::cerr << "veltrane-node: the system locks no memory for this program: keys are kept in ordinary memory\n";
  std::optional<FolderLock> data_lock;
  if (auto data = per_user_data_folder()) {
    auto taken = FolderLock::take(*data);
    if (!taken) return fail(taken.error());
    data_lock.emplace(std::move(taken).value());
  }
  HostOptions host_options;
  if (options->deployment_file) {
    auto loaded = read_deployment_file(*options->deployment_file);
    if (!loaded) return fail(loaded.error());
    host_options.deployment = std::move(loaded).value();
  }

  EventHub events;
  DesktopOpener system_opener;
  OwnAddressGuard opener(system_opener);
  // No folder dialog yet: the pages ask for the storage folder's path.
  PresetFolderPicker picker;
  ThisProcess process(args);
  auto host = assemble_host(ShellServices{events, opener, picker, process}, std::move(host_options));
  if (!host) return fail(host.error());

  auto secrets = BridgeServer::new_secrets();
  if (!secrets) return fail("the random generator failed");
  BridgeServer server(*host->app, host->config, events, std::move(*secrets));
  const int port = server.bind(0);
  if (port < 0) return fail("no port on 127.0.0.1 to serve the pages on");
  opener.set_port(port);

  auto profile = web_view_data_folder();
  if (!profile) return fail(profile.error());
  std::optional<std::filesystem::path> browser =
      options->browser ? std::optional(path_of_text(*options->browser)) : find_edge();
  BrowserAppWindow window(browser, *profile / "browser");

  Desktop desktop;
  desktop.app = host->app.get();
  desktop.events = &events;
  desktop.server = &server;
  desktop.window = &window;
  desktop.address = server.owner_address();

  // The program's own window never shows: it owns the icon and hears the
  // system, a second start and taskkill.
  HINSTANCE instance_handle = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = on_message;
  window_class.hInstance = instance_handle;
  window_class.lpszClassName = kDesktopWindowClass;
  window_class.hIcon = LoadIconW(instance_handle, MAKEINTRESOURCEW(1));
  RegisterClassExW(&window_class);
  HWND owner = CreateWindowExW(0, kDesktopWindowClass, L"Veltrane Node", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                               instance_handle, nullptr);
  if (!owner) return fail("the program's window cannot be created: " + system_error_text(GetLastError()));
  SetWindowLongPtrW(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&desktop));
  desktop.owner = owner;

  auto* icon = static_cast<HICON>(LoadImageW(instance_handle, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  Application& app = *host->app;
  std::optional<TrayIcon> tray;
  tray.emplace(owner, icon,
               TrayActions{
                   [&desktop] { desktop.show(); },
                   [&desktop] { desktop.toggle_node(); },
                   [&desktop, owner] { desktop.request_quit(owner); },
                   [&app] {
                     return TrayStatus{app.node().running(), app.state().shown_balance(), app.node_reporting()};
                   },
               });
  desktop.tray = &*tray;
  if (!tray->visible()) std::cerr << "veltrane-node: the notification area did not take the icon" << std::endl;
  SetTimer(owner, kRefreshTimer, kRefreshMs, nullptr);

  std::thread serving([&server, owner] {
    server.listen();
    PostMessageW(owner, kServerEnded, 0, 0);
  });
  // While the node runs and the window's page is gone (its browser window
  // closed), a page of the program's own runs it, in the same browser
  // without a window and with a profile of its own.
  BackgroundPageSettings background_settings;
  if (browser) background_settings.browser = find_program({text_of_path(*browser)});
  if (auto cache = web_view_cache_folder()) background_settings.profile = *cache / "background-page";
  background_settings.without_browser =
      "no Microsoft Edge was found to keep the node's page running (keep the window open)";
  std::optional<BackgroundPage> background;
  background.emplace([&app] { return app.node_wanted() && wallet_exists(); }, app.engine_lease(),
                     [&server] { return server.one_time_address(); },
                     [&desktop](const std::string& news) { desktop.tell(news); }, std::move(background_settings));
  // For whoever started the program from a console or a script.
  if (has_handle(STD_OUTPUT_HANDLE)) say(server.ready_line() + "\n");
  // Started hidden, the window still opens when there is no icon to open it.
  if (!options->hidden || !tray->visible()) desktop.show();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  desktop.end();
  serving.join();
  background.reset();
  KillTimer(owner, kRefreshTimer);
  SetWindowLongPtrW(owner, GWLP_USERDATA, 0);
  tray.reset();
  DestroyWindow(owner);
  if (icon) DestroyIcon(icon);
  return 0;
}

}  // namespace veltrane
