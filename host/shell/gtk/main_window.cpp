/*
 * Shows the application's pages in a WebKitGTK view and connects them to the host. Pages load over
 * the app scheme, answered by on_scheme_request from the configured assets. A page's call reaches
 * on_bridge_message, goes to the application as a command, and its answer returns to the main
 * thread before WebKit gets it; events travel the other way through deliver_event. One address
 * prefix decides which requests are served, which page may call or receive events, and which
 * navigation stays in the window. If the page's process ends, a timer loads the main page again.
 */
#include "shell/gtk/main_window.h"

#include <libsoup/soup.h>

#include "app/invoke_codec.h"
#include "config/builtin_texts.h"
#include "config/identity.h"
#include "core/fatal.h"
#include "platform/known_folders.h"
#include "services/opener_component.h"
#include "shell/html_inject.h"
#include "shell/page_script.h"

namespace veltrane {
namespace {

// The closing slash matters: without it the prefix would also match a longer host name that begins
// with this one.
const std::string kOwnPrefix = std::string(MainWindow::kOrigin) + "/";
const std::string kOwnPattern = kOwnPrefix + "*";
// Points into kOwnPattern, so it must stay below it: these constants are set up in the order they
// are written. The null ends the list for WebKit.
const gchar* const kOwnPages[] = {kOwnPattern.c_str(), nullptr};

bool is_own_uri(const gchar* uri) { return uri && g_str_has_prefix(uri, kOwnPrefix.c_str()); }

// A JSON string is also a valid JavaScript literal, so quotes and line breaks in the text cannot
// end it early. Invalid UTF-8 is replaced instead of raising an exception.
std::string js_string(const std::string& s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); }

// Keeps what an asynchronous reply needs alive until the command has run.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string answer;
};

// Runs on the main thread and uses up p: it returns the answer, releases both references taken in
// on_bridge_message and deletes the struct. A second call for the same p would use freed memory.
void finish_reply(PendingReply* p) {
  g_autoptr(JSCValue) value = jsc_value_new_string(p->context, p->answer.c_str());
  webkit_script_message_reply_return_value(p->reply, value);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->context);
  delete p;
}

void finish_reply(PendingReply* p, std::string answer) {
  p->answer = std::move(answer);
  finish_reply(p);
}

void finish_with_error(WebKitURISchemeRequest* request, const char* why) {
  g_autoptr(GError) err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, err);
}

}  // namespace

MainWindow::MainWindow(Application& app, const Configuration& config, SystemOpener& opener, MainWindowOptions options)
    : app_(app), config_(config), opener_(opener) {
  // The page store must survive restarts: a persistent data manager.
  auto data = web_view_data_folder();
  auto cache = web_view_cache_folder();
  if (!data || !cache) fatal("the per-user folders cannot be resolved");
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data->c_str(), "base-cache-directory", cache->c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  // Registered before the view loads anything, because the first page already comes through this
  // scheme.
  webkit_web_context_register_uri_scheme(context_, "app", &MainWindow::on_scheme_request, this, nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&MainWindow::on_automation_started), this);
  }

  content_ = webkit_user_content_manager_new();
  // Also before the first load, so that the very first page has the bridge.
  install_scripts(content_);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  // The node engine's timers must keep their pace while the window is hidden.
  g_autoptr(WebKitFeatureList) features = webkit_settings_get_all_features();
  // Looked up by its identifier; with a WebKit that does not list this feature, the loop simply
  // changes nothing.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* f = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(f), "HiddenPageDOMTimerThrottling") == 0)
      webkit_settings_set_feature_enabled(settings, f, FALSE);
  }
  webkit_settings_set_enable_developer_extras(settings, options.automation);
  // The pages are a dashboard with little motion, open for weeks: drawn
  // without the compositor they take less memory (about 85 MiB less with
  // software GL) and less CPU even while the lock screen's globe turns.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // Made with g_object_new because the context, content manager and automation flag can be set
  // only while the view is constructed.
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
                                   "settings", settings, "is-controlled-by-automation", options.automation, nullptr));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&MainWindow::on_web_process_terminated), this);
  // The page's own dark background from the first frame, before the page paints.
  const GdkRGBA page_background{0x0b / 255.0, 0x0f / 255.0, 0x1a / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &page_background);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(identity::kMainWindowTitle).c_str());
  gtk_window_set_default_size(window_, identity::kMainWindowWidth, identity::kMainWindowHeight);
  gtk_window_set_role(window_, std::string(identity::kMainWindowLabel).c_str());
  if (auto icon = lookup_asset(EmbeddedAssets(), "/assets/icon-192.png")) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon->body.data()), icon->body.size(), nullptr);
    // The image is complete only once the loader is closed, so the icon is set when both write and
    // close succeeded. Otherwise the window opens without it.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written)
      gtk_window_set_icon(window_, gdk_pixbuf_loader_get_pixbuf(loader));
  }
  // The window takes over the view's floating reference, so destroying the window releases the
  // view and the destructor does not unref it.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, (kOwnPrefix + std::string(identity::kMainWindowContent)).c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  // The view is shown and loading in either case; start_hidden holds back just the outer window.
  if (!options.start_hidden) gtk_widget_show(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  // A waiting reload holds a bare pointer to this object, so it is cancelled before anything else
  // is taken down.
  if (reload_source_ != 0) g_source_remove(reload_source_);
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  if (content_) g_object_unref(content_);
  if (context_) g_object_unref(context_);
}

void MainWindow::install_scripts(WebKitUserContentManager* manager) {
  // The page world gets the stub transport and the bridge; the isolated world
  // the relay and the message handler. Both only on the application's pages.
  const std::string page = compose_page_script(builtin_text("/host/shell/gtk/transport.js"), Json::object());
  // Both scripts run before the page's own and in the top frame alone, so a frame inside the page
  // gets neither.
  g_autoptr(WebKitUserScript) stub =
      webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr);
  const std::string relay(builtin_text("/host/shell/gtk/relay.js"));
  g_autoptr(WebKitUserScript) relay_script =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, kOwnPages, nullptr);
  webkit_user_content_manager_add_script(manager, relay_script);
  webkit_user_content_manager_add_script(manager, stub);
  // The handler exists only in the isolated world: the page's scripts cannot call it directly and
  // must go through the relay. The name registered here must match the one after "::" in the
  // signal.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "veltrane", kBridgeWorld);
  g_signal_connect(manager, "script-message-with-reply-received::veltrane", G_CALLBACK(&MainWindow::on_bridge_message),
                   this);
}

bool MainWindow::shows_own_page() const {
  // Null before anything has been loaded, which is_own_uri takes as not ours.
  const gchar* uri = webkit_web_view_get_uri(view_);
  return is_own_uri(uri);
}

// Covers a hidden, a minimised and a covered window: each step does nothing harmful when its case
// does not apply.
void MainWindow::show_and_focus() {
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

void MainWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void MainWindow::deliver_event(const std::string& name, const std::string& payload_json) {
  if (!shows_own_page()) return;  // an outside page receives no event
  // Both values go in as string literals, the payload still as JSON text: the tray's toggle
  // becomes deliver("tray:toggle-node", "null"). If the relay is not there yet, the event is
  // dropped without an error.
  const std::string script = "window.__veltraneRelay && window.__veltraneRelay.deliver(" + js_string(name) + ", " +
                             js_string(payload_json) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_uri(uri)) return finish_with_error(request, "unknown host");
  // The raw path, without query or fragment; the lookup decodes it.
  std::string path(uri + kOwnPrefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  auto asset = lookup_asset(*self->config_.assets, path, default_asset_log());
  if (!asset) return finish_with_error(request, "not found");
  // Every HTML page is served with a fresh snapshot of the page store. This must come before the
  // bytes and their length are taken below, since it changes the body's size.
  if (asset->content_type == "text/html")
    asset->body = inject_script(asset->body, compose_store_script(self->app_.page_store_snapshot()));
  // Copies the body, which WebKit may go on reading after this function has returned and the asset
  // is gone.
  g_autoptr(GBytes) bytes = g_bytes_new(asset->body.data(), asset->body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->body.size()));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", self->config_.security_policy.c_str());
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

gboolean MainWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  // The command can finish long after this handler returns, so the reply and its script context
  // each get a reference of their own. Every path below must end in one finish_reply.
  auto* pending = new PendingReply{
      webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), {}};
  // Checked for each message, as the view may have moved to another document since the scripts
  // were installed.
  if (!self->shows_own_page() || !jsc_value_is_string(value)) {
    finish_reply(pending, encode_error("the page may not call the host"));
    return TRUE;
  }
  // As bytes with their length: a C string would end at a NUL the page put in.
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  auto request = decode_invoke(std::string_view(data ? data : "", size));
  if (!request) {
    finish_reply(pending, encode_error(kMalformedInvoke));
    return TRUE;
  }
  // From here the callback owns the pending reply. It only encodes the outcome; the JavaScript
  // value is made in finish_reply, after the hop to the main loop.
  self->app_.submit(std::move(request->command), std::move(request->args), [pending](Result<Json> outcome) {
    // Back to the main thread, where the page's answer is delivered.
    pending->answer = encode_answer(outcome);
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          finish_reply(static_cast<PendingReply*>(data));
          return G_SOURCE_REMOVE;
        },
        pending);
  });
  // TRUE tells WebKit that the message is handled, here and in the refusals above, even when the
  // answer is still to come.
  return TRUE;
}

// FALSE leaves the decision to WebKit, which goes on with the load; TRUE says it was made here.
// Other kinds of decision, such as those on responses, are left to WebKit.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The bare origin has no closing slash and would fail the prefix test, so it is compared
  // separately.
  const bool own = is_own_uri(uri) || g_strcmp0(uri, MainWindow::kOrigin) == 0;
  // An own address that asks for a new window does not return here: the request is ignored below,
  // so no second window opens.
  if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // about:blank and data: documents carry no outside content of their own.
  if (uri && (g_str_has_prefix(uri, "about:") || g_str_has_prefix(uri, "data:")) &&
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  // The window shows only the application's pages; outside links open outside.
  webkit_policy_decision_ignore(decision);
  // The ignored address goes to the system's opener only if url_may_be_opened accepts it;
  // otherwise the click has no effect.
  if (uri && url_may_be_opened(uri)) (void)self->opener_.open_url(uri);
  return TRUE;
}

// The page runs the node's duties: when its process ends (it crashed, or the
// system ended it for memory), the window loads the dashboard again, which
// resumes a node left running; a minute later when it ended within a minute
// of the last time, so that a page that cannot live does not spin.
void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  // A nonzero reload_source_ means a reload is already waiting, and a second timer would overwrite
  // the identifier the destructor needs.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->reload_source_ != 0) return;
  // Measured from the last reload, with 0 for none so far. After a reload at 100 s, an end at 130
  // s waits a minute, while one at 200 s is reloaded at once, as is the first.
  const bool again = self->last_reload_us_ != 0 && g_get_monotonic_time() - self->last_reload_us_ < G_USEC_PER_SEC * 60;
  g_printerr("veltrane-node: the page's process ended (%s); the page is loaded again%s\n",
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "it crashed",
             again ? " in a minute" : "");
  // Even a delay of 0 goes through the main loop, so the load starts after this signal handler has
  // returned.
  self->reload_source_ = g_timeout_add_seconds(
      again ? 60 : 0,
      +[](gpointer data) -> gboolean {
        auto* window = static_cast<MainWindow*>(data);
        // Cleared because the source ends with this call: the destructor must not remove it again,
        // and a later end of the process must be able to set a new timer.
        window->reload_source_ = 0;
        window->last_reload_us_ = g_get_monotonic_time();
        webkit_web_view_load_uri(window->view_, (kOwnPrefix + std::string(identity::kMainWindowContent)).c_str());
        return G_SOURCE_REMOVE;
      },
      self);
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(identity::kProductName).c_str());
  constexpr auto v = identity::kVersionParts;
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  // The session is given the window's existing view instead of a new one, so a test drives the
  // same page a person would see. WebKit accepts it because the view was constructed as controlled
  // by automation.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                     return static_cast<MainWindow*>(s)->view_;
                   }),
                   self);
}

}  // namespace veltrane
