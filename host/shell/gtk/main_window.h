#pragma once
// The desktop window: a GTK window holding a WebKitGTK web view that shows the
// embedded pages under the app:// origin, with the page bridge in an isolated
// world so that only the application's own pages reach the host.
#include <webkit2/webkit2.h>

#include <string>

#include "app/application.h"
#include "config/configuration.h"
#include "ports/system_opener.h"

namespace veltrane {

struct MainWindowOptions {
  bool automation = false;    // test builds only: WebDriver may drive the view
  bool start_hidden = false;  // made and loaded, but not shown until asked
};

class MainWindow {
 public:
  MainWindow(Application& app, const Configuration& config, SystemOpener& opener, MainWindowOptions options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  void show_and_focus();
  void hide();
  // Delivers a host event to the page, if the page is the application's own.
  void deliver_event(const std::string& name, const std::string& payload_json);
  // Whether the view shows a page of the application's origin.
  bool shows_own_page() const;

  static constexpr const char* kOrigin = "app://localhost";
  static constexpr const char* kBridgeWorld = "veltrane";

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  void install_scripts(WebKitUserContentManager* manager);

  Application& app_;
  const Configuration& config_;
  SystemOpener& opener_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  gint64 last_reload_us_ = 0;  // when the page was last loaded again after its process ended
  guint reload_source_ = 0;    // the pending load after it ended
};

}  // namespace veltrane
