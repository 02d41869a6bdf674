#include "shell/page_script.h"

#include "config/builtin_texts.h"

namespace veltrane {

std::string compose_page_script(std::string_view transport_js, const Json& config) {
  std::string config_text = config.dump();
  // Keep the text safe inside an HTML script element.
  for (std::size_t p = 0; (p = config_text.find("</", p)) != std::string::npos; p += 3)
    config_text.replace(p, 2, "<\\/");
  std::string out = "(function () {\nconst bridgeConfig = " + config_text + ";\n";
  out += transport_js;
  out += "\n";
  out += builtin_text("/host/shell/page_bridge.js");
  out += "\n})();\n";
  // The components' page scripts, in the order the components are registered.
  out += builtin_text("/host/shell/opener_page.js");
  out += "\n";
  out += builtin_text("/host/shell/dialog_page.js");
  out += "\n";
  return out;
}

std::string compose_store_script(const Json& snapshot) {
  // Stored text is the pages' and may hold anything: every "<" is escaped, so
  // no value can end the script element or open a comment in it.
  const std::string text = snapshot.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string safe;
  safe.reserve(text.size() + 64);
  for (const char c : text) {
    if (c == '<')
      safe += "\\u003c";
    else
      safe += c;
  }
  return "Object.defineProperty(window, '__VELTRANE_STORE__', { value: " + safe + " });";
}

}  // namespace veltrane
