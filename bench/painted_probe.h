#pragma once
// When a window's first page is on screen: the first frame drawn after the
// page shows its content (for the desktop window, once the lock screen has
// left its pre-load state). A script in a world of its own watches the
// page's body and posts after the next frame; both window benchmarks use it,
// so their start-up figures end at the same point.
#include <webkit2/webkit2.h>

#include <functional>
#include <utility>

namespace veltrane::bench {

inline constexpr const char* kProbeWorld = "bench-probe";

inline constexpr const char* kPaintedProbe = R"JS((() => {
  const shown = () => !document.body.classList.contains('app-preload');
  // performance.timeOrigin: when the page's navigation began, in ms since 1970.
  const report = () => requestAnimationFrame(() => setTimeout(() => webkit.messageHandlers.painted.postMessage(performance.timeOrigin)));
  const watch = () => {
    if (shown()) return report();
    new MutationObserver((_, observer) => {
      if (!shown()) return;
      observer.disconnect();
      report();
    }).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
  else watch();
})();)JS";

// Calls `painted` once, when the view's first page is on screen, with the
// moment its navigation began (seconds since 1970): what comes before is the
// window's and WebKit's own start, what comes after the page's work. Install
// before the page starts to load (the view's web process is not running yet).
inline void install_painted_probe(WebKitWebView* view, std::function<void(double navigation_at)> painted) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_autoptr(WebKitUserScript) probe =
      webkit_user_script_new_for_world(kPaintedProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kProbeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, probe);
  webkit_user_content_manager_register_script_message_handler_in_world(content, "painted", kProbeWorld);
  auto* once = new std::function<void(double)>(std::move(painted));
  g_signal_connect(content, "script-message-received::painted",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     auto* once = static_cast<std::function<void(double)>*>(data);
                     if (!*once) return;
                     auto call = std::move(*once);
                     *once = nullptr;
                     call(jsc_value_to_double(webkit_javascript_result_get_js_value(result)) / 1000.0);
                   }),
                   once);
}

}  // namespace veltrane::bench
